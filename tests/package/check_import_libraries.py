#!/usr/bin/env python3
"""Checks a DLL's module-definition file and MSVC-format import library.

Usage: check_import_libraries.py --header H --dll X.dll --def X.def
           --lib X.lib --readobj LLVM_READOBJ --bits 64|32

- The .def names the DLL and lists exactly the functions that the header
  declares, which are exactly what the DLL exports.
- The .lib holds one short import member per export, each naming the DLL
  and the export, under the symbols an MSVC compiler refers to: __imp_NAME
  and NAME on x64; __imp__NAME and _NAME on x86, with the name type that
  strips the underscore again, so the import is the undecorated export.
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "exports"))
import check_exports  # noqa: E402  (the header parser and export table reader)


def read_def(path):
    library = None
    names = []
    in_exports = False
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.split(";", 1)[0].strip()
            if not line:
                continue
            m = re.match(r'LIBRARY\s+"?([^"\s]+)"?$', line)
            if m:
                library = m.group(1)
            elif line == "EXPORTS":
                in_exports = True
            elif in_exports:
                names.append(line.split()[0])
    return library, names


def read_import_members(readobj, path):
    """[(member file name, name type, [symbols])] of the short import members."""
    out = subprocess.run([readobj, path], check=True, capture_output=True, text=True).stdout
    members = []
    for block in re.split(r"\n(?=File: )", out):
        if "Format: COFF-import-file" not in block:
            continue
        member = re.search(r"^File: (.+)$", block, re.M).group(1).strip()
        name_type = re.search(r"^Name type: (\S+)", block, re.M).group(1)
        symbols = re.findall(r"^Symbol: (\S+)", block, re.M)
        members.append((member, name_type, symbols))
    return members


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--def", dest="def_file", required=True)
    parser.add_argument("--lib", required=True)
    parser.add_argument("--readobj", required=True)
    parser.add_argument("--objdump", default=None)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    args = parser.parse_args()

    dll_name = os.path.basename(args.dll)
    declared = check_exports.declared(args.header)
    problems = []

    library, def_names = read_def(args.def_file)
    if library != dll_name:
        problems.append(f".def names library {library!r}, not {dll_name!r}")
    if len(def_names) != len(set(def_names)):
        problems.append(".def lists a name twice")
    if set(def_names) != declared:
        problems.append(f".def lists {sorted(set(def_names) ^ declared)} unlike the header")
    if args.objdump:
        exported = check_exports.exported_pe(args.objdump, args.dll)
        if set(def_names) != exported:
            problems.append(f".def and the export table differ in {sorted(set(def_names) ^ exported)}")

    prefix = "_" if args.bits == 32 else ""
    want_name_type = "noprefix" if args.bits == 32 else "name"
    imported = set()
    for member, name_type, symbols in read_import_members(args.readobj, args.lib):
        if member != dll_name:
            problems.append(f".lib member names {member!r}, not {dll_name!r}")
        if name_type != want_name_type:
            problems.append(f".lib name type {name_type} for {symbols}")
        thunks = [s[len("__imp_") + len(prefix):] for s in symbols
                  if s.startswith("__imp_" + prefix)]
        if len(thunks) != 1 or prefix + thunks[0] not in symbols:
            problems.append(f".lib member with symbols {symbols}")
            continue
        imported.add(thunks[0])
    if imported != declared:
        problems.append(f".lib imports {sorted(imported ^ declared)} unlike the header")

    print(f"{dll_name}: {len(def_names)} in .def, {len(imported)} in .lib, {len(declared)} declared")
    for problem in problems[:10]:
        print(f"  {problem}")
    if len(problems) > 10:
        print(f"  ... and {len(problems) - 10} more")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares a built library's export table with the functions that its
public header declares, both ways.

Usage: check_exports.py --header H --library L (--nm NM | --objdump OBJDUMP)

Every function declared with an *_EXPORT ... *_CALL name( form must be
exported under exactly that name, and nothing else may be exported.
"""
import argparse
import re
import subprocess
import os
import sys

# The export table reader that the build's .def files come from.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from pe_exports import pe_export_names  # noqa: E402

DECLARATION = re.compile(
    r"\b(?:ZVK|SOLSTICE|CAPTURE_PROBE)_EXPORT\b[^;{}]*?\b(?:ZVK|SOLSTICE|CAPTURE_PROBE)_CALL\s+(\w+)\s*\(")


def declared(header_path):
    with open(header_path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    # Drop the export macro definitions themselves.
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
    return set(DECLARATION.findall(text))


def exported_elf(nm, library):
    out = subprocess.run([nm, "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1].isupper():
            names.add(parts[2].split("@")[0])
    return names


def exported_pe(objdump, library):
    return set(pe_export_names(objdump, library))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", required=True)
    parser.add_argument("--library", required=True)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--nm")
    group.add_argument("--objdump")
    args = parser.parse_args()

    want = declared(args.header)
    have = exported_elf(args.nm, args.library) if args.nm else exported_pe(args.objdump, args.library)
    missing = sorted(want - have)
    extra = sorted(have - want)
    print(f"{args.library}: {len(want)} declared, {len(have)} exported")
    for name in missing:
        print(f"  declared but not exported: {name}")
    for name in extra:
        print(f"  exported but not declared: {name}")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes a module-definition (.def) file from a DLL's export table.

Usage: dll_exports_def.py --objdump OBJDUMP --dll X.dll --out X.def

The names come from the "[Ordinal/Name Pointer] Table" that `objdump -p`
prints, in that table's (sorted) order, so the file lists exactly what the
DLL exports and the same DLL always gives the same file.
"""
import argparse
import os
import sys

from pe_exports import pe_export_names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    names = pe_export_names(args.objdump, args.dll)
    if not names:
        print(f"{args.dll}: no exports found", file=sys.stderr)
        return 1
    text = f"LIBRARY \"{os.path.basename(args.dll)}\"\nEXPORTS\n"
    text += "".join(f"  {name}\n" for name in names)
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

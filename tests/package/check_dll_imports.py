#!/usr/bin/env python3
"""Lists the DLLs that each shipped Windows file imports and fails on any
that is not part of Windows itself, such as a mingw runtime DLL
(libstdc++, libgcc, winpthread) or a libcrypto DLL.

Usage: check_dll_imports.py --objdump OBJDUMP FILE...

A FILE may also import another FILE of the list (a tool its library).
"""
import argparse
import os
import re
import subprocess
import sys

# What every Windows (7 and later) has in its system folder; the kit's DLLs
# and tools may import these and nothing else.
WINDOWS_SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "combase.dll", "comctl32.dll", "comdlg32.dll",
    "crypt32.dll", "d3d11.dll", "dxgi.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ntdll.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "secur32.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "userenv.dll", "version.dll", "winmm.dll", "ws2_32.dll",
}


def imported_dlls(objdump, path):
    out = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                         text=True).stdout
    return sorted({m.group(1) for m in re.finditer(r"^\s*DLL Name:\s*(\S+)", out, re.M)})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    allowed = WINDOWS_SYSTEM_DLLS | {os.path.basename(path).lower() for path in args.files}
    failures = 0
    for path in args.files:
        dlls = imported_dlls(args.objdump, path)
        foreign = [dll for dll in dlls if dll.lower() not in allowed]
        print(f"{os.path.basename(path)}: {', '.join(dlls) or 'no imports'}")
        if not dlls:
            print("  no import table found")
            failures += 1
        for dll in foreign:
            print(f"  not a Windows system DLL: {dll}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

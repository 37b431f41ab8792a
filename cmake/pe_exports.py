"""The exported names of a Windows DLL, read from objdump's listing of its
export table. Shared by the build (dll_exports_def.py writes .def files from
it) and the tests (tests/exports/check_exports.py compares it with the
headers)."""

import re
import subprocess


def pe_export_names(objdump, dll):
    """The names in the "[Ordinal/Name Pointer] Table" of `dll`, in order."""
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                         text=True).stdout
    names = []
    in_table = False
    for line in out.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            in_table = True
            continue
        if in_table:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.append(m.group(1))
    return names

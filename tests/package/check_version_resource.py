#!/usr/bin/env python3
"""Reads the version resource back from built Windows files (PE images) and
checks it against the kit's version.

Usage: check_version_resource.py --version X.Y.Z --product NAME FILE...

For each FILE: the fixed file and product versions are X.Y.Z.0, the strings
FileVersion and ProductVersion are X.Y.Z, ProductName is NAME,
OriginalFilename is the file's own name and FileDescription is not empty.
"""
import argparse
import os
import struct
import sys

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ image")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def resource(self, type_id):
        """The first resource of `type_id` (any name, any language), or None."""
        if not self.resource_rva:
            return None
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, ids = struct.unpack_from("<12xHH", self.data, base + directory)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)

        def first_leaf(directory):
            for _, target in entries(directory):
                if target & 0x80000000:
                    return first_leaf(target & 0x7FFFFFFF)
                rva, size = struct.unpack_from("<II", self.data, base + target)
                return self.data[self.offset(rva):self.offset(rva) + size]
            return None

        for name, target in entries(0):
            if name == type_id and target & 0x80000000:
                return first_leaf(target & 0x7FFFFFFF)
        return None


def align4(n):
    return (n + 3) & ~3


def read_block(data, at):
    """One node of the version resource tree: (key, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children = []
    child = align4(value_at + value_bytes)
    while child < end:
        node = read_block(data, child)
        children.append(node)
        child = align4(child + struct.unpack_from("<H", data, child)[0])
    return key, value, children


def text(value):
    return value.decode("utf-16-le").split("\0", 1)[0]


def version_info(path):
    with open(path, "rb") as f:
        raw = PeImage(f.read()).resource(RT_VERSION)
    if raw is None:
        raise ValueError("no version resource")
    key, fixed, children = read_block(raw, 0)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"root block is {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("no VS_FIXEDFILEINFO")

    def quad(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = text(value)
    return quad(file_ms, file_ls), quad(product_ms, product_ls), strings


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--product", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    want = tuple(int(part) for part in args.version.split(".")) + (0,)

    failures = 0
    for path in args.files:
        name = os.path.basename(path)
        try:
            file_version, product_version, strings = version_info(path)
        except ValueError as error:
            print(f"{name}: {error}")
            failures += 1
            continue
        problems = []
        if file_version != want:
            problems.append(f"file version {file_version}")
        if product_version != want:
            problems.append(f"product version {product_version}")
        expected = {"FileVersion": args.version, "ProductVersion": args.version,
                    "ProductName": args.product}
        for key, value in expected.items():
            if strings.get(key) != value:
                problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")
        if strings.get("OriginalFilename", "").lower() != name.lower():
            problems.append(f"OriginalFilename is {strings.get('OriginalFilename')!r}")
        if not strings.get("FileDescription"):
            problems.append("no FileDescription")
        if problems:
            failures += 1
            print(f"{name}: " + "; ".join(problems))
        else:
            print(f"{name}: {args.version}, {strings['FileDescription']!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

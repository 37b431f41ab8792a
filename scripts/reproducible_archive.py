#!/usr/bin/env python3
"""Packs a directory into a .zip or .tar.gz that depends only on the files'
names, contents and executable bits: entries sorted by name, every time
stamp set to one given moment, owners and groups 0 with no names, modes
0755 (directories and executables) or 0644, and no time stamp or file name
in the gzip header.

Usage: reproducible_archive.py --epoch SECONDS --root DIR --out FILE.zip|FILE.tar.gz

Entries are named DIR's base name / path, so the archive unpacks into one
folder. Symbolic links are packed as links (to a name inside DIR only).
"""
import argparse
import gzip
import io
import os
import stat
import sys
import tarfile
import time
import zipfile


def entries(root):
    """(archive name, path, is directory) of everything under root, sorted."""
    base = os.path.basename(os.path.normpath(root))
    found = [(base, root, True)]
    for directory, subdirs, files in os.walk(root):
        for name in subdirs + files:
            path = os.path.join(directory, name)
            if os.path.islink(path):
                target = os.path.normpath(os.path.join(directory, os.readlink(path)))
                if os.path.isabs(os.readlink(path)) or os.path.relpath(target, root).startswith(".."):
                    raise SystemExit(f"{path}: links out of {root}")
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            found.append((f"{base}/{relative}", path, os.path.isdir(path) and not os.path.islink(path)))
    return sorted(found, key=lambda entry: entry[0])


def mode_of(path, is_dir):
    if os.path.islink(path):
        return 0o777
    executable = is_dir or os.stat(path).st_mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return 0o755 if executable else 0o644


def write_zip(root, out, epoch):
    # Zip times are local date and time with two-second steps; UTC here.
    stamp = time.gmtime(epoch - epoch % 2)[:6]
    with zipfile.ZipFile(out, "w") as archive:
        for name, path, is_dir in entries(root):
            info = zipfile.ZipInfo(name + "/" if is_dir else name, date_time=stamp)
            info.create_system = 3  # Unix, so that the modes below count
            info.external_attr = ((stat.S_IFDIR if is_dir else stat.S_IFREG) | mode_of(path, is_dir)) << 16
            if os.path.islink(path):
                # Unix zip tools restore a link from its mode and its target.
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                archive.writestr(info, os.readlink(path).encode())
            elif is_dir:
                info.external_attr |= 0x10  # MS-DOS directory flag
                archive.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as f:
                    archive.writestr(info, f.read(), compresslevel=9)


def write_tar_gz(root, out, epoch):
    with open(out, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as gz:
            with tarfile.open(fileobj=gz, mode="w", format=tarfile.GNU_FORMAT) as archive:
                for name, path, is_dir in entries(root):
                    info = tarfile.TarInfo(name)
                    info.mtime = epoch
                    info.mode = mode_of(path, is_dir)
                    info.uid = info.gid = 0
                    info.uname = info.gname = ""
                    if os.path.islink(path):
                        info.type = tarfile.SYMTYPE
                        info.linkname = os.readlink(path)
                        info.mode = 0o777
                        archive.addfile(info)
                    elif is_dir:
                        info.type = tarfile.DIRTYPE
                        archive.addfile(info)
                    else:
                        with open(path, "rb") as f:
                            data = f.read()
                        info.size = len(data)
                        archive.addfile(info, io.BytesIO(data))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--epoch", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if args.out.endswith(".zip"):
        write_zip(args.root, args.out, args.epoch)
    elif args.out.endswith(".tar.gz"):
        write_tar_gz(args.root, args.out, args.epoch)
    else:
        print(f"{args.out}: neither .zip nor .tar.gz", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/bin/sh
# Runs the C# launcher sample on a basis and a folder of three files: a copy
# of the basis, a file holding one of its chunks behind 100 other bytes,
# and a file of other bytes, and checks what it reports.
# Usage: launcher_sample.sh MONO DOTNET_LAUNCHER_EXE
set -eu
mono=$1
launcher=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/install"
head -c 20000 /dev/urandom >"$work/basis"
cp "$work/basis" "$work/install/a-copy"
{ head -c 100 /dev/urandom; dd if="$work/basis" bs=4096 skip=2 count=1 2>/dev/null; } >"$work/install/b-piece"
head -c 9000 /dev/urandom >"$work/install/c-other"
"$mono" --debug "$launcher" -b 4096 "$work/basis" "$work/install" >"$work/out"
cat "$work/out"
expected="dotnet launcher: 5 chunks of 4096 bytes from basis
dotnet launcher: a-copy: 5 known chunks (first at offset 0)
dotnet launcher: b-piece: 1 known chunks (first at offset 100)
dotnet launcher: c-other: 0 known chunks
dotnet launcher: 6 known chunks in all"
[ "$(cat "$work/out")" = "$expected" ]

"""A foreign caller of the built Linux SolsticeNative: Python's ctypes with
the 24-byte chunk records, the 16-byte match elements and a progress
callback, as a host process in another language would call it.

Usage: ctypes_host.py <path of SolsticeNative.so>
"""
import ctypes
import hashlib
import os
import sys
import tempfile
import unittest

LIBRARY = None


class ChunkRecord(ctypes.Structure):
    _fields_ = [("weakKey", ctypes.c_uint64), ("digest", ctypes.c_char_p),
                ("length", ctypes.c_uint64)]


class ChunkMatch(ctypes.Structure):
    _fields_ = [("digest", ctypes.c_void_p), ("offset", ctypes.c_uint64)]


PROGRESS = ctypes.CFUNCTYPE(ctypes.c_uint8, ctypes.c_uint64)


def weak_key(data):
    a = sum(data)
    b = sum((len(data) - i) * x for i, x in enumerate(data))
    return ((b % (1 << 24)) << 24) | (a % (1 << 24))


def load():
    lib = ctypes.CDLL(LIBRARY)
    lib.InitializeWithChunks.argtypes = [ctypes.c_int32, ctypes.POINTER(ChunkRecord)]
    lib.InitializeWithChunks.restype = None
    lib.ChunksInFile.argtypes = [ctypes.c_void_p, ctypes.c_uint64, ctypes.POINTER(ChunkMatch),
                                 PROGRESS, ctypes.c_uint8]
    lib.ChunksInFile.restype = ctypes.c_int32
    lib.IsSSE42OrLater.restype = ctypes.c_bool
    lib.TestPassthrough.argtypes = [ctypes.c_size_t]
    lib.TestPassthrough.restype = ctypes.c_size_t
    return lib


class ForeignCallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()
        cls.libc = ctypes.CDLL(None)
        cls.libc.free.argtypes = [ctypes.c_void_p]

    def test_layouts_match_the_boundary(self):
        self.assertEqual(ctypes.sizeof(ChunkRecord), 24)
        self.assertEqual(ChunkRecord.length.offset, 16)
        self.assertEqual(ctypes.sizeof(ChunkMatch), 16)
        self.assertEqual(ChunkMatch.offset.offset, 8)

    def test_passthrough_and_processor_check(self):
        for value in (0, 1, 0x7FFF12345678, (1 << 64) - 1):
            self.assertEqual(self.lib.TestPassthrough(value), value)
        with open("/proc/cpuinfo") as info:
            has_sse42 = " sse4_2" in info.read()
        self.assertEqual(self.lib.IsSSE42OrLater(), has_sse42)

    def test_scan_finds_chunks_reports_progress_and_stops_when_told(self):
        n = 1024
        chunks = [os.urandom(n) for _ in range(3)]
        last = os.urandom(300)
        texts = [hashlib.sha256(c).hexdigest().encode() for c in chunks + [last]]
        records = (ChunkRecord * 4)(*[
            ChunkRecord(weak_key(c), t, len(c)) for c, t in zip(chunks + [last], texts)])
        self.lib.InitializeWithChunks(4, records)
        content = chunks[0] + b"\x01\x02\x03" + chunks[1] + chunks[2] + last
        with tempfile.TemporaryFile() as f:
            f.write(content)
            f.flush()
            for stop_after, expected in ((None, 4), (1, 1)):
                f.seek(0)
                calls = []

                def progress(offset):
                    calls.append(offset)
                    return 0 if stop_after is not None and len(calls) >= stop_after else 1

                callback = PROGRESS(progress)
                room = len(content) // n + 1
                matches = (ChunkMatch * room)()
                count = self.lib.ChunksInFile(ctypes.c_void_p(f.fileno()), n, matches, callback, 0)
                self.assertEqual(count, expected)
                found = [(ctypes.string_at(m.digest), m.offset) for m in matches[:count]]
                want = [(texts[0], 0), (texts[1], n + 3), (texts[2], 2 * n + 3),
                        (texts[3], 3 * n + 3)][:expected]
                self.assertEqual(found, want)
                self.assertTrue(calls)
                for m in matches[:count]:
                    self.libc.free(m.digest)

    def test_invalid_handle_calls_nothing(self):
        calls = []
        callback = PROGRESS(lambda offset: calls.append(offset) or 1)
        matches = (ChunkMatch * 1)()
        count = self.lib.ChunksInFile(ctypes.c_void_p(-1 & ((1 << 64) - 1)), 8, matches, callback, 0)
        self.assertEqual(count, 0)
        self.assertEqual(calls, [])


if __name__ == "__main__":
    LIBRARY = sys.argv.pop(1)
    unittest.main()

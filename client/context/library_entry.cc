// The shared library itself holds no code of its own: every export is in
// the library's sources, linked in whole.

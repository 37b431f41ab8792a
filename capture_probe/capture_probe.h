/*
 * CaptureProbe: answers whether desktop duplication works.
 *
 * Conventions: plain C functions with undecorated names and the
 * caller-cleans-up calling convention (__cdecl on Windows); no function lets
 * an exception escape. This header compiles as C and as C++.
 */
#ifndef CAPTURE_PROBE_H
#define CAPTURE_PROBE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* ZVK_PLATFORM_VERSION_MAJOR, _MINOR and _PATCH: the kit's version. */
#include "version/zvk_platform_version.h"

/* CAPTURE_PROBE_BUILDING_LIBRARY is set (privately) by the library's own build;
 * a caller may set CAPTURE_PROBE_USING_LIBRARY or nothing: both import. */
#if defined(CAPTURE_PROBE_BUILDING_LIBRARY) && defined(CAPTURE_PROBE_USING_LIBRARY)
#  error "CAPTURE_PROBE_BUILDING_LIBRARY and CAPTURE_PROBE_USING_LIBRARY are both set"
#endif
#if defined(_WIN32)
#  if defined(CAPTURE_PROBE_BUILDING_LIBRARY)
#    define CAPTURE_PROBE_EXPORT __declspec(dllexport)
#  else
#    define CAPTURE_PROBE_EXPORT __declspec(dllimport)
#  endif
#  define CAPTURE_PROBE_CALL __cdecl
#else
#  define CAPTURE_PROBE_EXPORT __attribute__((visibility("default")))
#  define CAPTURE_PROBE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Whether desktop duplication works for output 0 of graphics adapter 0:
 * true (nonzero) when a DXGI factory, the adapter, its output, a Direct3D 11
 * device, a texture of the desktop's size and a duplication of the output
 * could all be created; everything is released before the call returns, so
 * the desktop is never held. Nothing is kept between calls: each call repeats
 * every step.
 *
 * Each failing step appends one line to the text file "ZVCaptureWrapper.txt",
 * which the first failure in the process creates (truncating an older one) in
 * the working directory of that moment. A machine without an adapter or
 * output answers false and writes no line. When the file cannot be created
 * the answer is still false and the line is lost.
 *
 * The result is a one-byte boolean. Any thread may call; calls share only
 * the log file, whose lines never mix. Never raises an exception.
 */
CAPTURE_PROBE_EXPORT bool CAPTURE_PROBE_CALL canDuplicateOutput(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CAPTURE_PROBE_H */

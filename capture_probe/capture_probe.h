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

#if defined(_WIN32)
#  if defined(ZVK_BUILDING_SHARED_LIBRARY)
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

/* The exports are declared here as they are built. */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CAPTURE_PROBE_H */

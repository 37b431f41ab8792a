/*
 * SolsticeNative: finds known chunks in files with a rolling checksum.
 *
 * Conventions: plain C functions with undecorated names and the
 * caller-cleans-up calling convention (__cdecl on Windows); no function lets
 * an exception escape. This header compiles as C and as C++.
 */
#ifndef SOLSTICE_NATIVE_H
#define SOLSTICE_NATIVE_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZVK_BUILDING_SHARED_LIBRARY)
#    define SOLSTICE_EXPORT __declspec(dllexport)
#  else
#    define SOLSTICE_EXPORT __declspec(dllimport)
#  endif
#  define SOLSTICE_CALL __cdecl
#else
#  define SOLSTICE_EXPORT __attribute__((visibility("default")))
#  define SOLSTICE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The exports are declared here as they are built. */

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SOLSTICE_NATIVE_H */

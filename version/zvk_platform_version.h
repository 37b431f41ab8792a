/*
 * The kit's version, the same for LibZVKPlatform64/32, SolsticeNative and
 * CaptureProbe; each public header includes this file.
 *
 * The one place where the version is set: the build reads it from here for
 * the version resources, the CMake package, the archives' names and the
 * tools' --version (cmake/ZvkVersion.cmake). Raise it together with an entry
 * in CHANGELOG.md.
 */
#ifndef ZVK_PLATFORM_VERSION_H
#define ZVK_PLATFORM_VERSION_H

#define ZVK_PLATFORM_VERSION_MAJOR 1
#define ZVK_PLATFORM_VERSION_MINOR 0
#define ZVK_PLATFORM_VERSION_PATCH 0

/* The same three numbers as one text, "1.0.0": what the tools' --version
 * prints. Made from the numbers above, so it cannot disagree with them. */
#define ZVK_PLATFORM_VERSION_JOIN_(major, minor, patch) #major "." #minor "." #patch
#define ZVK_PLATFORM_VERSION_JOIN(major, minor, patch) \
  ZVK_PLATFORM_VERSION_JOIN_(major, minor, patch)
#define ZVK_PLATFORM_VERSION_STRING                                                 \
  ZVK_PLATFORM_VERSION_JOIN(ZVK_PLATFORM_VERSION_MAJOR, ZVK_PLATFORM_VERSION_MINOR, \
                            ZVK_PLATFORM_VERSION_PATCH)

#endif /* ZVK_PLATFORM_VERSION_H */

// The one way a harness reports a finding: the broken rule on standard error,
// then abort(), which libFuzzer records as a crash and saves the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZVK_FUZZ_CHECK(condition)                                                             \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

// Test helper: what a test does when an outside program it needs (Xvfb, xdotool, sox, tinyproxy)
// is missing: it is skipped on a developer's machine, and fails under CI=true, where
// tools/install-deps.sh has installed every one of them and no test may quietly not run.
#pragma once

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace bg::testing {

inline bool InContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace bg::testing

// In a test body: BG_NEED_OUTSIDE(access("/usr/bin/sox", X_OK) == 0, "sox");
#define BG_NEED_OUTSIDE(available, what)                                                              \
  do {                                                                                                \
    if (!(available)) {                                                                               \
      if (bg::testing::InContinuousIntegration()) {                                                   \
        FAIL() << what << " is missing; under CI=true every outside program must be installed "      \
                          "(tools/install-deps.sh)";                                                  \
      }                                                                                               \
      GTEST_SKIP() << what << " is not installed";                                                    \
    }                                                                                                 \
  } while (0)

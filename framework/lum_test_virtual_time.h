// LumVirtualTimeTest: the base of framework test fixtures that run on the platform's virtual clock.
#pragma once

#include "framework/lum_test_app.h"
#include "platform/clock.h"

#include <vector>

#include <gtest/gtest.h>

// Virtual time from 100 s with a quiet period of 1 ms, so loops advance without real waits, and
// the log the test elements write to.
class LumVirtualTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { bg::clock::SetQuietPeriod(1); }
  bg::clock::VirtualTime m_time{100000};
  std::vector<LumSeenMessage> m_log;
};

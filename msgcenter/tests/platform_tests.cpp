// What the platform layer answers alike on Linux and Windows.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "macaddr.h"

TEST(MachineIdentity, TimeStampIsTheCurrentSecondInMilliseconds)
{
    const long long before = std::time(nullptr);
    const std::wstring stamp = GetTimeStampMs().str();
    const long long after = std::time(nullptr);
    bool in_range = false;
    for (long long t = before; t <= after; ++t) in_range = in_range || stamp == std::to_wstring(t * 1000);
    EXPECT_TRUE(in_range) << stamp.c_str();
}

/*
 * Checks that the engine version string contains exactly two dots, whatever surrounds them.
 */
#include "engine/Version.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

TEST(EngineVersion, IsDottedTriple)
{
    const std::string v = tq::engineVersion();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2);
}

/*
 * Checks that the name of the overflow fault kind stays "overflow".
 */
#include <gtest/gtest.h>
#include "tolvane1/calculation.h"

TEST(FaultNames, AreStable) { EXPECT_STREQ(tolvane1::faultKindName(tolvane1::FaultKind::Overflow), "overflow"); }

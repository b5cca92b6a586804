/*
 * Checks that calculating with no mode selected writes no fields.
 */
#include <gtest/gtest.h>
#include "second/calculation.h"

TEST(Calculation, NoModeWritesNothing) { EXPECT_TRUE(second::calculate({}, second::Mode::None, second::Arrangement::Aligned, 726).writes.empty()); }

/*
 * Checks common::Result through a small digit parser and direct construction: it is made from a
 * value or an error, tests true on success, and hands over a move-only value.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/result.h"

namespace {

struct LineError {
    int line = 0;
    std::string message;
};

common::Result<int, LineError> parseDigit(char c)
{
    if (c < '0' || c > '9')
        return LineError{3, std::string("not a digit: ") + c};
    return c - '0';
}

TEST(Result, HoldsTheValueOrTheErrorItWasMadeFrom)
{
    const auto good = parseDigit('7');
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);

    const auto bad = parseDigit('x');
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().line, 3);
    EXPECT_EQ(bad.error().message, "not a digit: x");

    // A value that can only be moved comes out whole.
    common::Result<std::unique_ptr<int>> owned(std::make_unique<int>(5));
    // The Result is moved first because a unique_ptr cannot be copied out of it.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);

    // With no value to hold, default construction stands for success.
    const common::Result<void> done;
    EXPECT_TRUE(done.ok());
    const common::Result<void> failed(common::Error{"cannot write r.pdf: No space left on device"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "cannot write r.pdf: No space left on device");
}

}  // namespace

// Runs every test once for each march variant this processor has (the calculations'
// case tables included), switching the variant the calculations use between rounds.
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "tolvane1/heat_loss.h"

namespace {

class EachMarchVariant : public testing::EmptyTestEventListener {
public:
    explicit EachMarchVariant(std::vector<tolvane1::MarchVariant> variants) : variants_(std::move(variants)) {}

    void OnTestIterationStart(const testing::UnitTest&, int iteration) override
    {
        const tolvane1::MarchVariant v = variants_[static_cast<std::size_t>(iteration) % variants_.size()];
        tolvane1::useMarchVariant(v);
        std::printf("March variant in use: %s\n", tolvane1::marchVariantName(v));
    }

private:
    std::vector<tolvane1::MarchVariant> variants_;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::vector<tolvane1::MarchVariant> variants = tolvane1::availableMarchVariants();
    if (GTEST_FLAG_GET(repeat) == 1)
        GTEST_FLAG_SET(repeat, static_cast<int>(variants.size()));
    testing::UnitTest::GetInstance()->listeners().Append(new EachMarchVariant(std::move(variants)));
    return RUN_ALL_TESTS();
}

/*
 * Pins down the pieces the exchanger searches are built on, then the searches as a whole. The row,
 * Nusselt and shell-coefficient functions are tried at the exact values where a band or step
 * changes, and the best-record keeper on ties, nan and infinity. Grid counts for the design and
 * rating searches follow. The last test runs the literal and the fast design search over the
 * shared edge cases and demands the same bits in records, ranked lists and leftover state, so a
 * faster evaluation that rounds differently in any of these fails here.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "cases.h"
#include "second/exchanger.h"
#include "second/request.h"

namespace {

using namespace second;
using namespace second_tests;

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(Exchanger, RowNumberAndRowFactor)
{
    // The expected z fits floor(sqrt(n / 2)): 98 gives exactly 7, and 100 gives sqrt(50) = 7.07,
    // so 7 again. The factor g steps with z: 4 up to 4 rows, 6 for 5 and 6, 8 for 7 and 8, 10 from
    // 9 on, and 0 when z is undefined.
    const struct {
        double n, z, g;
    } cases[] = {
        {0, 0, 4},    {1, 0, 4},          {2, 1, 4},        {7.99, 1, 4},  {32, 4, 4},
        {50, 5, 6},   {72, 6, 6},         {98, 7, 8},       {100, 7, 8},   {128, 8, 8},
        {162, 9, 10}, {1e12, 707106, 10}, {kInf, kInf, 10}, {-1, kNan, 0}, {kNan, kNan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        const double z = rowNumber(c.n);
        // nan compares unequal to itself, so the undefined rows need their own check.
        if (std::isnan(c.z))
            EXPECT_TRUE(std::isnan(z));
        else
            EXPECT_EQ(z, c.z);
        EXPECT_EQ(rowFactor(z), c.g);
    }
}

// The three tube-side correlations, written out independently.
double laminar(double Re, double muRatio, double dl, double Pr)
{
    // The results are compared with EXPECT_EQ, so the order of the factors matters: regrouping
    // them can change the last bit and fail the test.
    return 1.86 * std::pow(muRatio, 0.14) * std::pow(dl, 0.33) * std::pow(Pr, 0.33) * std::pow(Re, 0.33);
}
double transitional(double Re, double muRatio, double dl, double Pr)
{
    return 0.116 * (std::pow(Re, 0.667) - 125) * std::pow(Pr, 0.33) * (1 + std::pow(dl, 0.667)) *
           std::pow(muRatio, 0.14);
}
double turbulent(double Re, double Pr) { return 0.023 * std::pow(Re, 0.8) * std::pow(Pr, 0.3); }

TEST(Exchanger, ReynoldsBandEdgesOfTheTubeSide)
{
    const double muH = 469.9e-6, muW = 801.5e-6, dim = 0.025, Lm = 3.0, Pr = 2.99;
    const double r = muH / muW, dl = dim / Lm;
    // Both edges belong to the band below them: 2300 is still laminar and 10000 still
    // transitional. nextafter supplies the smallest double beyond each.
    const struct {
        const char* name;
        double Re, expected;
    } cases[] = {
        {"deep laminar", 500.0, laminar(500.0, r, dl, Pr)},
        {"2300 is laminar", 2300.0, laminar(2300.0, r, dl, Pr)},
        {"just above 2300", std::nextafter(2300.0, kInf), transitional(std::nextafter(2300.0, kInf), r, dl, Pr)},
        {"10000 is transitional", 10000.0, transitional(10000.0, r, dl, Pr)},
        {"just above 10000", std::nextafter(10000.0, kInf), turbulent(std::nextafter(10000.0, kInf), Pr)},
        {"turbulent", 50000.0, turbulent(50000.0, Pr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tubeNusselt(c.Re, muH, muW, dim, Lm, Pr), c.expected);
    }
    // The bands meet with a jump, so picking the wrong one shows.
    EXPECT_NE(laminar(2300.0, r, dl, Pr), transitional(2300.0, r, dl, Pr));
    EXPECT_NE(transitional(10000.0, r, dl, Pr), turbulent(10000.0, Pr));
    // An undefined Re takes the last formula and stays undefined.
    EXPECT_TRUE(std::isnan(tubeNusselt(kNan, muH, muW, dim, Lm, Pr)));
}

TEST(Exchanger, ShellCoefficientsFollowTheBandOrKeepThePreviousPair)
{
    // A band includes its lower edge and excludes its upper one: with aligned tubes 299.99 takes
    // the first pair, 300 the next, and 2000000 is already past the last.
    const struct {
        double Res;
        Arrangement arrangement;
        ShellCoefficients before, after;
    } cases[] = {
        {10.0, Arrangement::Aligned, {}, {0.741, 0.431}},
        {299.99, Arrangement::Aligned, {}, {0.741, 0.431}},
        {300.0, Arrangement::Aligned, {}, {0.211, 0.651}},
        {200000.0, Arrangement::Aligned, {}, {0.116, 0.7}},
        {10.0, Arrangement::Staggered, {}, {1.309, 0.36}},
        {300.0, Arrangement::Staggered, {}, {0.273, 0.635}},
        {1999999.0, Arrangement::Staggered, {}, {0.124, 0.7}},
        // outside every band: the previous evaluation's pair stays
        {9.99, Arrangement::Aligned, {0.211, 0.651}, {0.211, 0.651}},
        {2000000.0, Arrangement::Aligned, {0.741, 0.431}, {0.741, 0.431}},
        {kNan, Arrangement::Staggered, {1.309, 0.36}, {1.309, 0.36}},
        {kInf, Arrangement::Staggered, {}, {}},
        // no arrangement chosen: no column, the pair stays as it was
        {1000.0, Arrangement::None, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Res = " << c.Res << ", arrangement " << static_cast<int>(c.arrangement));
        // The pair is updated in place, so seeding it from the before column lets an untouched
        // pair be told from a chosen one.
        ShellCoefficients coef = c.before;
        pickShellCoefficients(c.Res, c.arrangement, coef);
        EXPECT_EQ(coef, c.after);
    }
}

TEST(Exchanger, BestRecordNeedsAStrictlySmallerDeviation)
{
    BestRecord<int> best(kDesignStartDeviation);
    EXPECT_FALSE(best.offer(10.0, 1));  // the start deviation itself is not smaller
    EXPECT_FALSE(best.offer(kNan, 2));  // nan is never smaller
    EXPECT_FALSE(best.offer(kInf, 3));
    EXPECT_FALSE(best.best().has_value());
    EXPECT_TRUE(best.offer(0.25, 4));
    EXPECT_FALSE(best.offer(0.25, 5));  // a tie keeps the earlier candidate
    EXPECT_FALSE(best.offer(kNan, 6));
    EXPECT_EQ(best.best(), 4);
    // One representable step below 0.25 is enough to win. The comparison has no tolerance, so the
    // last bit of a deviation can decide the winner.
    EXPECT_TRUE(best.offer(std::nextafter(0.25, 0.0), 7));
    EXPECT_EQ(best.best(), 7);
    EXPECT_EQ(best.deviation(), std::nextafter(0.25, 0.0));
}

TEST(Exchanger, SearchesVisitEveryGridPoint)
{
    SearchStats design;
    CalculationState state;
    ASSERT_TRUE(designSearch(designCase(engineersCase(), Arrangement::Aligned), state, DesignSearch::Fast, &design));
    EXPECT_EQ(design.sweeps, 15651);    // (di, do) pairs
    EXPECT_EQ(design.points, 1267731);  // pairs × 81 wall temperatures

    RatingInputs in = ratingInputs(engineersCase(), Arrangement::Aligned);
    // The engineer's case leaves out the hot flow and the tube diameters, which a rating takes as
    // inputs. These are the values of ratingCase().
    in.mh = 13333;
    in.di = 25;
    in.do_ = 32;
    SearchStats rating;
    ASSERT_TRUE(ratingSearch(in, &rating));
    // 61 sweeps of 81 points make 4941, so a changed range or step shows up as a changed count.
    EXPECT_EQ(rating.sweeps, 61);
    EXPECT_EQ(rating.points, 4941);
}

// Compares bits instead of using ==, which would accept 0 for -0 and reject a nan that is the same
// on both sides.
void expectSameRecord(const DesignRecord& a, const DesignRecord& b)
{
    // Pointers to members let one loop compare the whole list. A member added to DesignRecord is
    // compared only once it is listed here.
    const double DesignRecord::*fields[] = {&DesignRecord::Ureq, &DesignRecord::Ucal, &DesignRecord::A,
                                            &DesignRecord::di,   &DesignRecord::do_,  &DesignRecord::tw,
                                            &DesignRecord::Nus,  &DesignRecord::Nut,  &DesignRecord::Ret,
                                            &DesignRecord::Res,  &DesignRecord::As,   &DesignRecord::Ds};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_TRUE(sameBits(a.*fields[i], b.*fields[i]))
            << "record field " << i << ": " << a.*fields[i] << " vs " << b.*fields[i];
}

std::string texts(const Outcome& o)
{
    // One line per write, in the order of writing, so comparing two strings checks ids, texts and
    // order together.
    std::string s;
    for (const FieldWrite& w : o.writes)
        s += std::to_string(w.id) + "=" + w.text + "\n";
    return s;
}

TEST(Exchanger, FastDesignSearchGivesTheLiteralSearchsBits)
{
    for (const DesignSearchCase& c : designSearchCases()) {
        SCOPED_TRACE(c.name);
        const CaseConstants k = designCase(c.fields, c.arrangement);
        // Each search gets its own state, because a search leaves its wall row and shell
        // coefficients there and a Reynolds number outside the bands reuses the pair it finds.
        // With a shared state the first run could influence the second.
        CalculationState literalState, fastState;
        SearchStats literalStats, fastStats;
        RunnersUp<DesignRecord> literalUp(kDesignStartDeviation), fastUp(kDesignStartDeviation);
        const auto literal = designSearch(k, literalState, DesignSearch::Literal, &literalStats, &literalUp);
        const auto fast = designSearch(k, fastState, DesignSearch::Fast, &fastStats, &fastUp);
        ASSERT_EQ(literal.has_value(), fast.has_value());
        if (literal)
            expectSameRecord(*literal, *fast);
        // The ten best pairs too, ranked alike, every row the same bits.
        ASSERT_EQ(literalUp.rows().size(), fastUp.rows().size());
        // A best record exists exactly when some point got below the start deviation, which is
        // also the condition for entering the list.
        EXPECT_EQ(fast.has_value(), !fastUp.rows().empty());
        for (std::size_t i = 0; i < fastUp.rows().size(); ++i) {
            SCOPED_TRACE(testing::Message() << "runner-up " << i);
            expectSameRecord(literalUp.rows()[i].record, fastUp.rows()[i].record);
            EXPECT_TRUE(sameBits(literalUp.rows()[i].deviation, fastUp.rows()[i].deviation));
            EXPECT_LT(fastUp.rows()[i].deviation, kDesignStartDeviation);
            if (i > 0) {
                EXPECT_LE(fastUp.rows()[i - 1].deviation, fastUp.rows()[i].deviation);
            }
        }
        EXPECT_EQ(literalStats.points, fastStats.points);
        EXPECT_EQ(literalStats.passingPoints, fastStats.passingPoints);
        // The number of times the best was replaced depends on the visiting order, so it can
        // differ even where the final best agrees.
        EXPECT_EQ(literalStats.bestUpdates, fastStats.bestUpdates);
        // The state left behind is the same too.
        EXPECT_EQ(literalState.wall, fastState.wall);
        EXPECT_EQ(literalState.coef, fastState.coef);

        // And so are the texts of the whole click, which runs the fast search.
        const Outcome shown = runFields(c.fields, Mode::Design, c.arrangement, 726);
        // The literal record is turned into texts directly while the click read the fields and
        // searched by itself, so this covers the whole path from input texts to written texts.
        EXPECT_EQ(texts(shown), texts(designOutcome(k, literal, 726)));
        EXPECT_EQ(shown.noSolution, !literal.has_value());
    }
}

}  // namespace

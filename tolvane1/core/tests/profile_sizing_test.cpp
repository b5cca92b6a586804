// The work around the figures: the profile along the pipe (bit for bit the same
// results with or without it), the fault's step, insulation sizing, case files and
// the calculation record.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "comma_locale.h"
#include "common/round_trip.h"
#include "files.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/number_text.h"
#include "tolvane1/profile.h"
#include "tolvane1/record.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace tolvane1 {
namespace {

// Takes the fields by value, so the shared base case is left alone and calls can be nested to
// change several inputs. The result of inputText is dereferenced without a check, so the name must
// be one of the known input fields.
FieldTexts with(FieldTexts in, std::string_view name, const char* text)
{
    *inputText(in, name) = text;
    return in;
}

// Compares the stored bytes, which is stricter than == in one way and looser in another: 0.0 and
// -0.0 differ here, while two NaNs with the same bits count as equal. The tests below need exactly
// that meaning of "the same result".
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- profile ---------------------------------------------------------------

struct ProfileCase {
    const char* name;
    FieldTexts in;
};

// Each case is the realistic one with a few inputs replaced. Lengths are picked around the 0.5 m
// segment: 0.3 gives floor(0.6) = 0 whole segments, 0.7 gives 1 and 10.3 gives 20. Several cases
// stop with a fault, so the fields written before the stop are compared as well.
std::vector<ProfileCase> profileCases()
{
    const FieldTexts r = realisticCase();
    return {
        {"realistic 100 m", r},
        {"shorter than a segment", with(r, field::txtL1, "0.3")},
        {"one segment", with(r, field::txtL1, "0.7")},
        {"20 segments, 10.3 m", with(r, field::txtL1, "10.3")},
        {"bare pipe", with(with(with(r, field::txtb1, "0"), field::txtb2, "0"), field::txtL1, "10")},
        {"single outer layer", with(r, field::txtb1, "0")},
        {"ambient above the air", with(with(r, field::txtL1, "1"), field::txtTw, "400")},
        {"zero inlet stops at the rate", with(with(r, field::Txttin, "0"), field::txtL1, "2")},
        {"zero length stops at Q/L", with(r, field::txtL1, "0")},
        {"no bore", with(r, field::txtd1, "0")},
        {"velocity not a number", with(r, field::txtu, "ten")},
    };
}

TEST(Profile, CollectingChangesNoResult)
{
    for (const ProfileCase& c : profileCases()) {
        SCOPED_TRACE(c.name);
        // The plain run comes first with no options at all; the watched run then sets the progress
        // callback, the segment callback, the statistics and the details together, so interference
        // from one of them shows up as a difference.
        const Outcome plain = runFields(CalculationKind::CoolingPipe, c.in);
        std::vector<SegmentRow> rows;
        CalculationDetails details;
        MarchStatistics stats;
        const Outcome watched =
            runFields(CalculationKind::CoolingPipe, c.in,
                      RequestOptions{[](long long, long long) { return true; },
                                     [&](const SegmentRow& row) { rows.push_back(row); }, &stats, &details});
        // A fatal check, because the loop below indexes the watched writes with the size of the
        // plain ones.
        ASSERT_EQ(plain.writes.size(), watched.writes.size());
        for (std::size_t i = 0; i < plain.writes.size(); ++i) {
            EXPECT_EQ(plain.writes[i].field, watched.writes[i].field);
            EXPECT_EQ(plain.writes[i].text, watched.writes[i].text);
            // The text is a formatted form of the number and could hide a change in the last
            // digits, so the stored value is compared bit by bit too.
            EXPECT_TRUE(sameBits(plain.writes[i].value, watched.writes[i].value)) << plain.writes[i].field;
        }
        // Both runs must agree on whether there is a fault before both optionals are dereferenced.
        ASSERT_EQ(plain.fault.has_value(), watched.fault.has_value());
        if (plain.fault) {
            EXPECT_EQ(plain.fault->message, watched.fault->message);
            EXPECT_EQ(plain.fault->detail, watched.fault->detail);
        }
    }
}

TEST(Profile, RowsAgreeWithTheResultFields)
{
    for (const char* length : {"0.7", "10.3", "100"}) {
        SCOPED_TRACE(length);
        const FieldTexts in = with(realisticCase(), field::txtL1, length);
        std::vector<SegmentRow> rows;
        const Outcome o = runFields(CalculationKind::CoolingPipe, in,
                                    RequestOptions{{}, [&](const SegmentRow& r) { rows.push_back(r); }});
        ASSERT_FALSE(o.fault);
        // Two segments per metre, rounded down: 0.7 gives floor(1.4) = 1 row, 10.3 gives 20 and
        // 100 gives 200. The check is fatal since front() and back() below need at least one row.
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::floor(2 * std::atof(length))));
        // The outlet temperature is the end of the last segment, while the three surface
        // temperatures reported for the inlet belong to the first one. Both sides go through the
        // same number pattern, so the texts can be compared exactly.
        EXPECT_EQ(formatNumber(rows.back().tEnd, kPattern2), textOf(o, field::txtt_out));
        EXPECT_EQ(formatNumber(rows.front().t1c, kPattern2), textOf(o, field::txtt01));
        EXPECT_EQ(formatNumber(rows.front().t2, kPattern2), textOf(o, field::Txtt02));
        EXPECT_EQ(formatNumber(rows.front().t3, kPattern2), textOf(o, field::txtt03));
        double sum = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].k, static_cast<long long>(i + 1));
            // Exact equality is fair here: multiples of 0.5 of this size have no rounding in a
            // double.
            EXPECT_EQ(rows[i].x, 0.5 * static_cast<double>(i + 1));
            if (i > 0) {
                // Each segment starts from the very number the one before it ended with, not from
                // a rounded copy.
                EXPECT_EQ(rows[i].ts, rows[i - 1].tEnd);
            }
            EXPECT_LT(rows[i].tEnd, rows[i].ts);  // the air cools
            // The sum is built in row order because floating-point addition depends on the order;
            // adding the same terms another way could miss qSum in the last bits and fail the
            // exact comparison below.
            sum += rows[i].qSeg;
            EXPECT_EQ(rows[i].qSum, sum);
        }
    }
}

TEST(Profile, CsvHasTheMarkHeadingsAndRoundTripNumbers)
{
    std::vector<SegmentRow> rows;
    // One metre gives two segments, the smallest run in which the second data line can be told
    // from the first.
    runFields(CalculationKind::CoolingPipe, with(realisticCase(), field::txtL1, "1"),
              RequestOptions{{}, [&](const SegmentRow& r) { rows.push_back(r); }});
    ASSERT_EQ(rows.size(), 2u);
    const std::string csv = profileCsv(rows);
    // A search backwards from position 0 can match only at the very start, so this tests a prefix:
    // the UTF-8 byte order mark, then the first headings.
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF分段序号 k,分段末端位置 x（m）,", 0), 0u) << csv;
    EXPECT_NE(csv.find(",外表面温度 t3（℃）,"), std::string::npos);
    // The second record's t_end reads back to the stored bits.
    const std::size_t line2 = csv.find('\n', csv.find('\n') + 1) + 1;
    std::vector<std::string> cells;
    std::string cell;
    // line2 lies just past the second line end, that is after the heading line and the first
    // record, so the cells collected here belong to rows[1].
    for (std::size_t i = line2; i < csv.size() && csv[i] != '\n'; ++i) {
        if (csv[i] == ',') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += csv[i];
        }
    }
    // The last cell has no comma after it, so the loop leaves it in the buffer; without this line
    // there would be 11 cells.
    cells.push_back(cell);
    ASSERT_EQ(cells.size(), 12u);
    // Parsed as a float because tEnd is compared as one; the running sum in the last cell is
    // parsed as a double for the same reason.
    EXPECT_EQ(std::strtof(cells[9].c_str(), nullptr), rows[1].tEnd);
    EXPECT_EQ(cells[9], common::roundTripText(rows[1].tEnd));  // the float's text, not its double's
    EXPECT_EQ(std::strtod(cells[11].c_str(), nullptr), rows[1].qSum);
}

TEST(Profile, StoreThinsEvenlyWithinItsBound)
{
    // A million segments: the store keeps every stride-th row and the last, and its
    // memory stays under 64 MB.
    ProfileStore store;
    constexpr long long kSegments = 1000000;
    for (long long k = 1; k <= kSegments; ++k) {
        SegmentRow r;
        r.k = k;
        r.x = 0.5 * static_cast<double>(k);
        store.add(r);
    }
    EXPECT_EQ(store.segments(), kSegments);
    EXPECT_TRUE(store.thinned());
    // The one row above the capacity is the latest one, which the store holds even when its number
    // is not on the stride.
    EXPECT_LE(store.size(), ProfileStore::kDefaultCapacity + 1);
    EXPECT_LT(store.bytes(), std::size_t(64) << 20);
    EXPECT_EQ(store.at(0).k, 1);
    EXPECT_EQ(store.at(store.size() - 1).k, kSegments);
    // Stops before the last row, which need not lie on the stride. Numbering starts at 1, so kept
    // rows satisfy (k - 1) % stride == 0: a stride of 4 would keep 1, 5, 9 and so on.
    for (std::size_t i = 0; i + 1 < store.size(); ++i)
        ASSERT_EQ((store.at(i).k - 1) % store.stride(), 0);
    std::printf("profile store for %lld segments: %zu rows kept (every %lld-th), %zu bytes\n", kSegments, store.size(),
                store.stride(), store.bytes());

    // A small run keeps every row.
    ProfileStore small(8);
    for (long long k = 1; k <= 8; ++k)
        small.add(SegmentRow{.k = k});
    EXPECT_FALSE(small.thinned());
    EXPECT_EQ(small.size(), 8u);
    // The ninth row does not fit in 8 places, so the stride doubles to 2 and the even rows are
    // dropped. Row 9 stays because (9 - 1) % 2 is 0.
    small.add(SegmentRow{.k = 9});
    EXPECT_EQ(small.stride(), 2);
    EXPECT_EQ(small.size(), 5u);  // 1 3 5 7 9
    // (10 - 1) % 2 is 1, so row 10 is off the stride and is held as the last row alone. That is
    // the extra place allowed for in the capacity + 1 bound above.
    small.add(SegmentRow{.k = 10});
    EXPECT_EQ(small.size(), 6u);  // ... and the last, 10
    EXPECT_EQ(small.at(5).k, 10);
}

// --- the fault's step --------------------------------------------------------

TEST(FaultDetail, NamesTheStepAndItsInputs)
{
    // cooling picks which of the two calculations runs; full is the complete expected message,
    // with the failing step and the input values that went into it.
    struct Case {
        const char* name;
        bool cooling;
        FieldTexts in;
        const char* full;
    };
    // The expected texts keep two kinds of arithmetic fault apart: a length of 0 is an invalid
    // operation, while an inlet temperature of 0 is a division by zero. The last case fails while
    // an input is read, so no step or input values follow its message.
    const FieldTexts r = realisticCase();
    const Case cases[] = {
        {"zero length", false, with(r, field::txtL1, "0"),
         "计算中出现无效的运算：单位管长散热损失 Q/L，管道的长度为 0"},
        {"zero inlet", false, with(r, field::Txttin, "0"),
         "计算中出现除数为零：散热损失率 Q/H，热空气进口温度为 0，管内热空气流速为 10，管道内直径为 0.2"},
        {"negative wind", false, with(r, field::txtw, "-1"),
         "计算中出现无效的运算：外表面换热系数 α2，外界环境风速度为 -1"},
        {"no bore", true, with(r, field::txtd1, "0"),
         "计算中出现无效的运算：管内对流换热系数 α1（雷诺数 Re），管内热空气流速为 10，管道内直径为 "
         "0，热空气进口温度为 300"},
        {"input fault keeps its text alone", false, with(r, field::txtb2, "3cm"), "类型不匹配：外保温层厚度（m）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = c.cooling ? runFields(CalculationKind::CoolingPipe, c.in)
                                    : runFields(CalculationKind::EqualTemperature, c.in);
        ASSERT_TRUE(o.fault);
        EXPECT_EQ(fullMessage(*o.fault), c.full);
        // Adding the detail must leave the short message unchanged at the front, which a search
        // fixed at position 0 checks.
        EXPECT_EQ(fullMessage(*o.fault).rfind(o.fault->message, 0), 0u);  // today's text first
    }
}

// --- sizing ------------------------------------------------------------------

SizingControl threads(unsigned n) { return SizingControl{n, nullptr, {}}; }

// Sizes the outer layer of the realistic case. step and max keep their defaults unless a test sets
// them; the default end is 0.5, as the 11 points for a step of 0.05 show. An economic sizing
// passes an empty criterion and a limit of 0.
SizingRequest equalSizing(const char* criterion, double limit)
{
    SizingRequest r;
    r.calculation = CalculationKind::EqualTemperature;
    r.layer = "txtb2";
    r.criterion = criterion;
    r.limit = limit;
    r.inputs = realisticCase();
    return r;
}

TEST(Sizing, GridTextsCarryTheStepsDecimals)
{
    SizingRequest r = equalSizing("txtt03", 50);
    // Three decimals in the step give three decimals in each text, including "0.000" for the bare
    // start. These texts are also what the calculation gets as its input.
    r.step = "0.005";
    r.max = "0.02";
    auto grid = sizingGrid(r);
    ASSERT_TRUE(grid.ok());
    EXPECT_EQ(*grid, (std::vector<std::string>{"0.000", "0.005", "0.010", "0.015", "0.020"}));
    r.step = "0.001";
    r.max = "0.5";
    grid = sizingGrid(r);
    const auto& texts = *grid;
    // Both ends belong to the grid: 0.5 / 0.001 = 500 steps make 501 points, and the index is the
    // multiple of the step, so entry 37 is 0.037.
    ASSERT_EQ(texts.size(), 501u);
    EXPECT_EQ(texts[37], "0.037");
    EXPECT_EQ(texts.back(), "0.500");
    r.step = "0.03";
    // Three steps reach 0.09 and a fourth would be 0.12. The grid neither goes past the end nor
    // adds the end as an uneven last point.
    r.max = "0.1";  // 0.09 is the last point below the end
    EXPECT_EQ(sizingGrid(r).value().back(), "0.09");
    // k·step past 64 bits: 18448 · 999999999999999 units of 1e-14 is exact, not wrapped.
    r.step = "9.99999999999999";
    r.max = "200000";
    const auto wide = sizingGrid(r).value();
    // 20000 steps give 199999.9999999998, still below the end, and one more would pass it; with
    // the zero point that makes 20001.
    ASSERT_EQ(wide.size(), 20001u);
    // The product is 18447999999999981552, above 2^64 = 18446744073709551616. Wrapped arithmetic
    // would give a small thickness here, and a double could not hold the 20 digits.
    EXPECT_EQ(wide[18448], "184479.99999999981552");
    EXPECT_EQ(wide.back(), "199999.99999999980000");
}

TEST(Sizing, RefusesBeforeRunning)
{
    struct Case {
        const char* name;
        // The edits capture nothing, so the lambdas convert to plain function pointers.
        void (*edit)(SizingRequest&);
    };
    const Case cases[] = {
        {"outlet temperature with equal", [](SizingRequest& r) { r.criterion = "txtt3"; }},
        {"mean temperature with equal", [](SizingRequest& r) { r.criterion = "txtt3p"; }},
        {"not a criterion", [](SizingRequest& r) { r.criterion = "txtQ1"; }},
        {"not a layer", [](SizingRequest& r) { r.layer = "txtb"; }},
        {"zero step", [](SizingRequest& r) { r.step = "0.000"; }},
        {"step with exponent", [](SizingRequest& r) { r.step = "1e-3"; }},
        {"negative end", [](SizingRequest& r) { r.max = "-1"; }},
        {"too many points", [](SizingRequest& r) { r.step = "0.0000001"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a request that is valid, so the single edit is the reason for the refusal.
        // With the end at 0.5, the last case's step of 0.0000001 would ask for 5000001 points.
        SizingRequest r = equalSizing("txtt03", 50);
        c.edit(r);
        int ran = 0;
        // The callback counts finished points. With one worker a plain int is enough, and it must
        // still be 0 after a refusal.
        const auto result = runSizing(r, {1, nullptr, [&](std::size_t, std::size_t, const SizingPoint&) { ++ran; }});
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().message.empty());
        EXPECT_EQ(ran, 0);
    }
    // The criterion is the one refused in the first case above; with the cooling calculation it is
    // accepted, so the check depends on the pair and not on the name alone.
    SizingRequest cooling = equalSizing("txtt3", 50);
    cooling.calculation = CalculationKind::CoolingPipe;
    EXPECT_TRUE(sizingGrid(cooling).ok());
}

TEST(Sizing, FindsTheThinnestLayerAndListsFaults)
{
    // Single outer layer (b1 = 0): the bare pipe at b2 = 0 divides by zero in Q.
    SizingRequest r = equalSizing("txtt03", 50);
    r.inputs.txtb1 = "0";
    r.step = "0.002";
    r.max = "0.2";
    // The same 101 points on one thread and on four. The thread count may change who works out a
    // point, but not its place in the list, its bits or the answer.
    const auto one = runSizing(r, threads(1)).value();
    const auto all = runSizing(r, threads(4)).value();
    ASSERT_TRUE(one.answer);
    EXPECT_EQ(one.answer, all.answer);
    ASSERT_EQ(one.points.size(), all.points.size());
    for (std::size_t i = 0; i < one.points.size(); ++i)
        EXPECT_TRUE(sameBits(one.points[i].value, all.points[i].value)) << i;
    // The stopped point stays in the list with its fault, so positions in the list still match
    // positions on the grid.
    ASSERT_TRUE(one.points[0].fault);
    EXPECT_EQ(one.points[0].fault->kind, FaultKind::DivisionByZero);

    // The answer is an index into points, not a thickness.
    const SizingPoint& answer = one.points[*one.answer];
    EXPECT_LE(answer.value, 50.0);
    // The answer typed in reproduces the value; the grid point before it fails the limit.
    const Outcome typed =
        runFields(CalculationKind::EqualTemperature, with(r.inputs, field::txtb2, answer.thickness.c_str()));
    EXPECT_EQ(textOf(typed, field::txtt03), formatNumber(answer.value, kPattern2));
    // Point 0 stopped with a fault and the answer has a value within the limit, so the index is at
    // least 1 and the subtraction cannot wrap.
    const SizingPoint& before = one.points[*one.answer - 1];
    EXPECT_TRUE(before.fault || before.value > 50.0);
}

TEST(Sizing, NoThicknessAndCancel)
{
    SizingRequest r = equalSizing("txtQ_rate", 1);  // 1 W/m is out of reach
    // With the end at 0.5 this gives 11 points, and each has to run before the search can say that
    // no thickness meets the limit.
    r.step = "0.05";
    const auto none = runSizing(r, threads(2)).value();
    EXPECT_FALSE(none.answer);
    EXPECT_FALSE(none.cancelled);
    EXPECT_EQ(none.points.size(), 11u);
    EXPECT_NE(noThicknessMessage(r).find("未找到"), std::string::npos);

    // Cancel after the third point: the run stops, with no answer.
    SizingRequest c = equalSizing("txtt03", 0);
    c.calculation = CalculationKind::CoolingPipe;
    // A fine step makes 501 points, so there is plenty of work left when the third one raises the
    // flag.
    c.step = "0.001";
    // Atomic because the callback sets it while workers may be reading it. seen is a plain
    // variable, so the test relies on the callback not being run by two threads at once.
    std::atomic<bool> cancel{false};
    std::size_t seen = 0;
    const auto stopped = runSizing(c, {2, &cancel,
                                       [&](std::size_t done, std::size_t, const SizingPoint&) {
                                           seen = done;
                                           if (done == 3)
                                               cancel = true;
                                       }})
                             .value();
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.answer);
    // The other worker may be in the middle of a point when the flag goes up. seen staying at 3
    // means that such a point is not reported afterwards.
    EXPECT_EQ(seen, 3u);
    EXPECT_LT(stopped.points.size(), 501u);
}

// A limit search that stops at its answer: the same answer and bits as the full grid,
// every point up to the answer, then a thinned curve that ends at the grid's end.
TEST(Sizing, SearchStoppingAtTheAnswerAgreesWithTheFullGrid)
{
    struct Case {
        const char* name;
        SizingRequest request;
    };
    // The requests put the answer in different places: inside the grid, at its first point,
    // nowhere, and after a point that stops with a fault. cooling and last are copied from middle,
    // so a change to middle before the copies reaches them too.
    SizingRequest middle = equalSizing("txtt03", 40);
    middle.inputs.txtb1 = "0.02";
    SizingRequest cooling = middle;
    cooling.calculation = CalculationKind::CoolingPipe;
    cooling.step = "0.005";
    cooling.max = "0.2";
    SizingRequest first = equalSizing("txtt03", 1000);  // the bare grid point 0 passes
    SizingRequest last = middle;
    last.max = "0.3";
    last.limit = 0;  // passes nowhere
    SizingRequest faulty = equalSizing("q_area", 80);
    faulty.inputs.txtb1 = "0";  // point 0 stops
    faulty.step = "0.002";
    const Case cases[] = {
        {"answer in the middle", middle},  {"cooling", cooling}, {"answer at zero", first}, {"no answer", last},
        {"a stopped point first", faulty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full grid is the reference; the second run differs from it only in thinAfterAnswer.
        const auto full = runSizing(c.request, threads(2)).value();
        SizingControl fast = threads(2);
        fast.thinAfterAnswer = true;
        const auto quick = runSizing(c.request, fast).value();
        ASSERT_EQ(quick.answer.has_value(), full.answer.has_value());
        // Without an answer there is nowhere to start thinning, so both runs must hold the same
        // number of points, and the checks below, which dereference the answer, are skipped.
        if (!full.answer) {
            EXPECT_EQ(quick.points.size(), full.points.size());
            continue;
        }
        EXPECT_EQ(quick.answer, full.answer);
        // Counts the points up to and including the answer: an answer at index 0 gives 1.
        const std::size_t upTo = *full.answer + 1;
        // thinnedAfter is empty when nothing was thinned. The size then stands in for it, which
        // passes only if the answer is the last point of the quick run.
        ASSERT_EQ(quick.thinnedAfter.value_or(quick.points.size()), upTo);
        EXPECT_LE(quick.points.size() - upTo, 50u);
        // Every point the search ran has the full grid's text, fault and bits.
        std::size_t at = 0;
        // A single walk over both lists: at never moves back, so the quick points must appear in
        // grid order. A thickness missing from the full grid runs at to the end and fails the
        // check with its text.
        for (const SizingPoint& p : quick.points) {
            while (at < full.points.size() && full.points[at].thickness != p.thickness)
                ++at;
            ASSERT_LT(at, full.points.size()) << p.thickness;
            EXPECT_EQ(p.fault.has_value(), full.points[at].fault.has_value());
            // The value is compared only for points that gave a result; for a stopped point the
            // presence of the fault is enough.
            EXPECT_TRUE(p.fault || sameBits(p.value, full.points[at].value)) << p.thickness;
        }
        EXPECT_EQ(quick.points.back().thickness, full.points.back().thickness);
    }
}

// --- economic thickness -----------------------------------------------------

CostTexts everydayCosts()
{
    // cover, interest and years are left unset: the yearly share is given directly by rate, and
    // the cases below add or clear texts from this starting point.
    CostTexts c;
    c.heat = "40";
    c.hours = "8000";
    c.inner = "900";
    c.outer = "600";
    c.rate = "0.2";
    return c;
}

TEST(Economic, CostInputsAreCheckedAndNamed)
{
    struct Case {
        const char* name;
        void (*edit)(CostTexts&);
        const char* refused;  // the input named, or nullptr
        double rate;          // S when read
    };
    const Case cases[] = {
        {"rate given", [](CostTexts&) {}, nullptr, 0.2},
        {"cover left out is free", [](CostTexts& c) { c.cover = ""; }, nullptr, 0.2},
        {"ten years at 10 %",
         [](CostTexts& c) {
             // rate is cleared because giving both it and interest is refused. The share is then
             // i(1 + i)^n / ((1 + i)^n - 1): 1.1^10 = 2.59374, so 0.1 · 2.59374 / 1.59374 =
             // 0.162745.
             c.rate = "";
             c.interest = "0.1";
             c.years = "10";
         },
         nullptr, 0.16274539488251155},
        {"no interest spreads evenly",
         [](CostTexts& c) {
             // At zero interest the annuity formula would be 0 / 0, so the cost is spread evenly
             // instead: 1 / 8 = 0.125.
             c.rate = "";
             c.interest = "0";
             c.years = "8";
         },
         nullptr, 0.125},
        {"missing heat price", [](CostTexts& c) { c.heat = ""; }, "cost.heat", 0},
        {"hours no number", [](CostTexts& c) { c.hours = "8000h"; }, "cost.hours", 0},
        {"negative inner", [](CostTexts& c) { c.inner = "-1"; }, "cost.inner", 0},
        {"negative outer", [](CostTexts& c) { c.outer = "-0.5"; }, "cost.outer", 0},
        {"negative cover", [](CostTexts& c) { c.cover = "-3"; }, "cost.cover", 0},
        {"rate and interest both", [](CostTexts& c) { c.interest = "0.1"; }, "cost.rate", 0},
        {"neither rate nor interest", [](CostTexts& c) { c.rate = ""; }, "cost.rate", 0},
        {"interest without years",
         [](CostTexts& c) {
             // With rate cleared and interest given, years becomes required, and the refusal names
             // the input that is missing rather than the one present.
             c.rate = "";
             c.interest = "0.1";
         },
         "cost.years", 0},
        {"no years",
         [](CostTexts& c) {
             c.rate = "";
             c.interest = "0.1";
             c.years = "0";
         },
         "cost.years", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CostTexts texts = everydayCosts();
        c.edit(texts);
        const auto read = readCosts(texts);
        if (!c.refused) {
            ASSERT_TRUE(read.ok()) << read.error().message;
            EXPECT_NEAR(read->rate, c.rate, 1e-15);
            continue;
        }
        ASSERT_FALSE(read.ok());
        // The error carries the input's name as a separate value for the caller, and the message
        // must show the same name to the reader.
        EXPECT_EQ(read.error().name, c.refused);
        EXPECT_NE(read.error().message.find(c.refused), std::string::npos) << read.error().message;
        // A sizing with these costs refuses before any point runs.
        SizingRequest r = equalSizing("", 0);
        // The criterion is empty and the rest of the request is valid, so the refusal of the grid
        // comes from the costs.
        r.economic = texts;
        EXPECT_FALSE(sizingGrid(r).ok());
    }
}

TEST(Economic, FreeInsulationAndHeatGiveTheThinnestPoint)
{
    // Every cost zero: all annual costs are equal, so the thinnest point with a result.
    SizingRequest r = equalSizing("", 0);
    r.inputs.txtb1 = "0";  // b2 = 0 is a bare pipe: its point stops (division by zero)
    r.step = "0.01";
    r.max = "0.1";
    // The texts are given by position, so this line depends on the order of the fields in
    // CostTexts; a field inserted there would shift the values without an error from the compiler.
    r.economic = CostTexts{"0", "0", "0", "0", "", "0", "", ""};
    const auto free = runSizing(r, threads(2)).value();
    ASSERT_TRUE(free.points[0].fault);
    ASSERT_TRUE(free.answer);
    // Points 0.01 to 0.10 tie at a cost of 0, and the tie must go to the thinnest whichever of the
    // two threads finishes first. The stopped point at 0.00 is passed over, as it has no cost to
    // compare.
    EXPECT_EQ(free.points[*free.answer].thickness, "0.01");
}

TEST(Economic, AreaLossIsTheTotalOverTheOuterSurface)
{
    // The limit is far above a real loss, so it plays no part; the test is about the values at 0,
    // 0.05 and 0.1.
    SizingRequest r = equalSizing("q_area", 1e9);
    r.step = "0.05";
    r.max = "0.1";
    const auto result = runSizing(r, threads(1)).value();
    ASSERT_EQ(result.points.size(), 3u);
    for (const SizingPoint& p : result.points) {
        SCOPED_TRACE(p.thickness);
        ASSERT_FALSE(p.fault);
        const Outcome o =
            runFields(CalculationKind::EqualTemperature, with(r.inputs, field::txtb2, p.thickness.c_str()));
        // Takes the stored number of the total loss, not its text, since rounding in the text
        // would swamp the tolerance used below.
        double q = 0;
        for (const FieldWrite& w : o.writes)
            if (w.field == field::txtQ1)
                q = w.value;
        // realisticCase: d1 0.2, b 0.005, b1 0.05 over 100 m.
        const double outer = 0.2 + 2 * 0.005 + 2 * 0.05 + 2 * thicknessValue(p);
        // For an outer layer of 0.05 the outer diameter is 0.2 + 0.01 + 0.1 + 0.1 = 0.41 m, and
        // the surface over 100 m is about 128.8 m². The tolerance is relative to the value, which
        // allows for a different order of the arithmetic.
        EXPECT_NEAR(p.value, q / (3.141592653589793 * outer * 100), 1e-9 * p.value);
    }
    EXPECT_EQ(criterionInfo("q_area").unit, "W/m²");
}

// --- case files --------------------------------------------------------------

TEST(CaseFile, RoundTripKeepsTextsByteForByte)
{
    FieldTexts in = realisticCase();
    // Spaces on both sides, non-ASCII text with a trailing space and an empty text are the ones
    // that a trimming or skipping reader would change.
    in.txtu = "  10 ";
    in.Combo2 = "保温材料石棉(580) ";
    in.txtb = "";
    const auto written = writeCase(Case{in, {}});
    ASSERT_TRUE(written.ok());
    const std::string& file = *written;
    EXPECT_EQ(file.rfind("# Tolvane1 case 1\nTxttin=300\n", 0), 0u);
    const auto read = readCase(file);
    ASSERT_TRUE(read.ok());
    // Walks the table of input fields through its member pointers, so a field added to that table
    // is compared here too.
    for (const InputFieldInfo& f : kInputFields)
        EXPECT_EQ(read->fields.*(f.text), in.*(f.text)) << f.name;

    // No record.* line unless one is set; set ones come back byte for byte.
    EXPECT_EQ(file.find("record."), std::string::npos);
    // The project text starts and ends with a space and contains " = ", so a line has to be split
    // at its first equals sign and not trimmed. The empty middle text must produce no line.
    const common::casefile::RecordFields record{" 一号线 = 改造 ", "", "王工"};
    const std::string withRecord = writeCase(Case{in, record}).value();
    EXPECT_EQ(withRecord, file + "record.project= 一号线 = 改造 \nrecord.checker=王工\n");
    const auto back = readCase(withRecord);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->record, record);
    // One text is one line in the file, so a line break inside it could not be read back; the
    // writer refuses instead of changing the text.
    const auto badRecord = writeCase(Case{in, {"a\nb", "", ""}});
    ASSERT_FALSE(badRecord.ok());
    EXPECT_EQ(badRecord.error().message, "“record.project”的文本含有换行或无效字符，不能保存。");

    // cost.* lines after the record's, only those set, byte for byte.
    CostTexts cost;
    cost.heat = " 40 ";
    cost.years = "15";
    const std::string withCost = writeCase(Case{in, record, cost}).value();
    EXPECT_EQ(withCost, withRecord + "cost.heat= 40 \ncost.years=15\n");
    EXPECT_EQ(readCase(withCost)->cost, cost);

    // Changed last, because the expected files above were built from in. The error gives the
    // field's own name for the program and its label in the message for the reader.
    in.txtL1 = "1\n2";
    const auto badInput = writeCase(Case{in, {}});
    ASSERT_FALSE(badInput.ok());
    EXPECT_EQ(badInput.error().field, "txtL1");
    EXPECT_EQ(badInput.error().message, "“管道的长度”的文本含有换行或无效字符，不能保存。");
}

TEST(CaseFile, BadFilesNameTheirLine)
{
    const struct {
        const char* name;
        std::string content;
        std::size_t line;
    } cases[] = {
        {"missing marker", "Txttin=300\n", 1},
        {"unknown name", "# Tolvane1 case 1\nTxttin=300\ntxtQ1=5\n", 3},
        {"repeated name", "# Tolvane1 case 1\ntxtu=1\ntxtw=2\ntxtu=3\n", 4},
        {"invalid UTF-8", "# Tolvane1 case 1\nCombo2=\xC3\x28\n", 2},
        {"line break in a text", "# Tolvane1 case 1\ntxtu=1\rx\n", 2},
        {"text spilling onto a line", "# Tolvane1 case 1\nCombo2=a\nb\n", 3},
        {"unknown record name", "# Tolvane1 case 1\nrecord.project=x\nrecord.date=1\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readCase(c.content);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().line, c.line);
    }
    // Later settings over a file: only the file's names change.
    const auto over = readCaseOver("# Tolvane1 case 1\ntxtu=5\n", Case{realisticCase(), {"工程", "", ""}});
    ASSERT_TRUE(over.ok());
    // txtu comes from the file, while the inlet temperature and the project name are not in it and
    // keep the values of the base case.
    EXPECT_EQ(over->fields.txtu, "5");
    EXPECT_EQ(over->fields.Txttin, "300");
    EXPECT_EQ(over->record.project, "工程");
}

// --- the record ----------------------------------------------------------------

// The cell after <td>NAME</td> in the results table.
std::string resultCell(const std::string& html, const std::string& name)
{
    const std::size_t table = html.find("<table id=\"results\">");
    // The key stops at "<td" without the closing bracket, because the value cell may carry
    // attributes such as a class.
    const std::string key = "<td>" + name + "</td><td";
    const std::size_t at = html.find(key, table);
    // Returns a visible text instead of throwing, so a missing row shows up as an ordinary
    // mismatch in the calling test.
    if (table == std::string::npos || at == std::string::npos)
        return "(missing)";
    // Skips the rest of the value cell's opening tag; the text then runs up to the next closing
    // tag.
    const std::size_t begin = html.find('>', at + key.size()) + 1;
    return html.substr(begin, html.find("</td>", begin) - begin);
}

TEST(Record, CoolingRecordShowsTheFieldsAndTheProfile)
{
    ProfileStore store;
    CalculationDetails details;
    RecordData d;
    d.inputs = realisticCase();
    d.inputs.Combo2 = "a<b & \"c\"";  // escaped in the page
    // The callback fills store during the run and the record later reads it through a pointer, so
    // store must outlive the call that builds the record. details is copied into d after the run,
    // once it has been filled.
    d.outcome = runFields(CalculationKind::CoolingPipe, d.inputs,
                          RequestOptions{{}, [&](const SegmentRow& r) { store.add(r); }, nullptr, &details});
    d.details = details;
    d.profile = &store;
    d.date = "2026-12-16";
    const std::string html = buildRecord(d);
    ASSERT_FALSE(d.outcome.fault);
    // Each field the run wrote must be in the results table, in the engineer's form of its text
    // and not the raw one.
    for (const FieldWrite& w : d.outcome.writes)
        EXPECT_EQ(resultCell(html, w.field), common::record::engineerNumber(w.text)) << w.field;
    EXPECT_NE(html.find("a&lt;b &amp; &quot;c&quot;"), std::string::npos);
    EXPECT_NE(html.find("<svg"), std::string::npos);
    // The two totals side by side: the field's Q and the segments' sum.
    EXPECT_NE(html.find("<th>管道的总热损失量 Q（W）</th><td class=\"num\">" + resultCell(html, "txtQ1") + "</td>"),
              std::string::npos);
    // qSum is a running total, so the last stored row holds the sum over the whole pipe. This
    // would also hold for a thinned store, since it keeps the last row.
    EXPECT_NE(html.find("<th>逐段散热累计 Σq（W）</th><td class=\"num\">" +
                        common::fixedText(store.at(store.size() - 1).qSum, 2)),
              std::string::npos);
    EXPECT_NE(html.find("<th>Σq / Q</th>"), std::string::npos);
    EXPECT_NE(html.find("<table id=\"profile\">"), std::string::npos);
    // 200 segments: the first, the last and 40 between them, and a note that says so.
    EXPECT_NE(html.find("表中列出 42 段（共 200 段）"), std::string::npos);
    expectWellFormedHtml(html);
}

TEST(Record, LongProfileIsThinnedAndAStoppedRunSaysWhy)
{
    // 1000 m of pipe stopped in its loss rate (t_in = 0 makes H zero).
    ProfileStore store;
    RecordData d;
    // The loss rate is worked out after the walk along the pipe, so the profile is complete with
    // 2000 segments even though the run stops. An ambient of -20 leaves a temperature difference
    // to the inlet air at 0.
    d.inputs = with(with(realisticCase(), field::Txttin, "0"), field::txtTw, "-20");
    d.inputs.txtL1 = "1000";
    d.outcome = runFields(CalculationKind::CoolingPipe, d.inputs,
                          RequestOptions{{}, [&](const SegmentRow& r) { store.add(r); }});
    ASSERT_TRUE(d.outcome.fault);
    d.profile = &store;
    const std::string html = buildRecord(d);
    EXPECT_NE(html.find(fullMessage(*d.outcome.fault)), std::string::npos);
    EXPECT_NE(html.find("停止前写出的结果字段：内保温层材料平均导热系数、外保温层材料平均导热系数、管道的总热损失量"),
              std::string::npos);
    EXPECT_NE(html.find("表中列出 42 段（共 2000 段）"), std::string::npos);
    EXPECT_EQ(html.find("<table id=\"totals\">"), std::string::npos);  // no totals of a stopped run
    const std::size_t table = html.find("<table id=\"profile\">");
    std::size_t rows = 0;
    // Counts rows that begin with a data cell, which leaves out heading rows. It runs to the end
    // of the page, so a later table with such rows would be counted as well.
    for (std::size_t at = html.find("<tr><td", table); at != std::string::npos; at = html.find("<tr><td", at + 1))
        ++rows;
    EXPECT_EQ(rows, kRecordProfileRows);
    // Thinning must keep both ends of the pipe, so the first and the last segment are looked for
    // by number.
    EXPECT_NE(html.find("<tr><td class=\"num\">1</td>", table), std::string::npos);
    EXPECT_NE(html.find("<tr><td class=\"num\">2000</td>", table), std::string::npos);
    expectWellFormedHtml(html);
}

TEST(Record, SizingRecordHasTheCurveAndTheAnswer)
{
    SizingRequest r = equalSizing("txtt03", 50);
    r.step = "0.01";
    r.max = "0.1";
    const SizingResult res = runSizing(r, threads(2)).value();
    ASSERT_TRUE(res.answer);
    RecordData d;
    d.calculation = r.calculation;
    // The answer is put into the inputs before the calculation runs, so the results in the record
    // are those of the chosen thickness and not of the thickness first entered.
    d.inputs = with(r.inputs, field::txtb2, res.points[*res.answer].thickness.c_str());
    d.outcome = runFields(CalculationKind::EqualTemperature, d.inputs, RequestOptions{{}, {}, nullptr, &d.details});
    // The record holds pointers to the request and its result, so both have to live until the last
    // buildRecord below.
    d.sizing = &r;
    d.sizingResult = &res;
    d.date = "2026-12-16";
    const std::string html = buildRecord(d);
    EXPECT_NE(html.find("外保温层厚度 = " + common::record::engineerNumber(res.points[*res.answer].thickness) +
                        " m（判据：管道入口端外保温层外表面温度 ≤ 50 ℃，计算值 "),
              std::string::npos);
    EXPECT_NE(html.find("stroke-dasharray"), std::string::npos);  // the limit line
    expectWellFormedHtml(html);

    // A window's toolkit may set a locale that writes a decimal comma: the curve's
    // points still stand at their thicknesses.
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set (package locales)";
    SizingPoint point;
    point.thickness = "0.037";
    // A parser that follows the locale would stop at the point in "0.037" and return 0.
    EXPECT_EQ(thicknessValue(point), 0.037);
    // html was built before the locale changed, so a number written or read by the locale's rules
    // would make the two pages differ.
    EXPECT_EQ(buildRecord(d), html);
}

// An economic sizing's record: the 判据 row says there is no limit rather than "≤ 0",
// the costs at the answer are the grid point's, and the cost chart's mark stands on
// the least annual cost; a limit is named where one is given.
TEST(Record, EconomicRecordHasTheCostsAndTheMarkedOptimum)
{
    struct Case {
        const char* name;
        const char* criterion;
        double limit;
        // An economic sizing may still have a limit on a criterion; the rule then joins the two
        // conditions.
        const char* rule;  // the 判据 row
    };
    const Case cases[] = {
        {"no limit", "", 0, "年费用最小（不设限值）"},
        {"loss per square metre", "q_area", 60, "年费用最小，且 单位面积热损失 ≤ 60 W/m²"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizingRequest r = equalSizing(c.criterion, c.limit);
        r.step = "0.01";
        r.max = "0.3";
        r.economic = everydayCosts();
        const SizingResult res = runSizing(r, threads(2)).value();
        ASSERT_TRUE(res.answer);
        const SizingPoint& best = res.points[*res.answer];
        RecordData d;
        d.calculation = r.calculation;
        d.inputs = with(r.inputs, field::txtb2, best.thickness.c_str());
        d.outcome = runFields(CalculationKind::EqualTemperature, d.inputs);
        d.sizing = &r;
        d.sizingResult = &res;
        // The document is checked as blocks and series before it becomes HTML, which gives the
        // chart's points as numbers.
        const common::record::Document doc = recordDocument(d);
        // Finds the block by its id and the row by its first cell, then returns the second.
        // "(none)" stands for a missing row and shows in the failed comparison.
        auto row = [&](const std::string& id, const std::string& caption) {
            for (const auto& b : doc.blocks)
                if (b.id == id)
                    for (const auto& cells : b.rows)
                        if (cells.at(0) == caption)
                            return cells.at(1);
            return std::string("(none)");
        };
        EXPECT_EQ(row("sizing", "判据"), c.rule);
        EXPECT_EQ(row("economic", "年费用（元/a）"), common::record::derivedNumber(best.costs->annual, 2));
        EXPECT_EQ(row("economic", "热损失费用（元/a）"), common::record::derivedNumber(best.costs->heat, 2));
        EXPECT_EQ(row("economic", "投资（元）"), common::record::derivedNumber(best.costs->investment, 2));
        // The share appears as it was typed, not as a number worked out again.
        EXPECT_EQ(row("economic-inputs", "年分摊率 S"), "0.2");
        // The mark: up from the axis to the optimum, round it and back.
        const common::record::Block* costChart = nullptr;
        for (const auto& b : doc.blocks)
            if (b.kind == common::record::Block::Kind::Chart && b.chart.yLabel == "费用（元/a）")
                costChart = &b;
        // Must stop the test here, as the pointer is dereferenced next.
        ASSERT_NE(costChart, nullptr);
        // The mark is the last series of the chart, after the cost curves; a series added behind
        // it would be taken for the mark.
        const common::record::Series& mark = costChart->chart.series.back();
        EXPECT_EQ(mark.name, "经济厚度 " + common::record::engineerNumber(best.thickness) + " m");
        const double x = thicknessValue(best), y = best.costs->annual;
        // The six points start below the optimum at the same thickness. Points 2 and 4 are the
        // right and left of the ring, both at the height of the least cost.
        EXPECT_EQ(mark.x.front(), x);
        EXPECT_LT(mark.y.front(), y);
        ASSERT_EQ(mark.x.size(), 6u);
        EXPECT_LT(mark.x[4], x);
        EXPECT_GT(mark.x[2], x);
        EXPECT_EQ(mark.y[2], y);
        EXPECT_EQ(mark.y[4], y);
        // The same blocks are also rendered, to show that the page made from them is well formed.
        expectWellFormedHtml(common::record::renderHtml(doc));
    }
}

}  // namespace
}  // namespace tolvane1

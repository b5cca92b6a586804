/*
 * Tests the batch helpers through their public functions: whole sweeps over string streams, a
 * sweep into a device that is full, the ordered runner, and the parsing and checking of option
 * values. The sweeps share a toy rule set whose outcome for a case depends on its first field, so
 * an input text fixes the rows, the messages and the exit status. Each sweep gets a new toy,
 * because the toy counts its runs.
 */
#include <fcntl.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/batch.h"
#include "common/csv.h"
#include "common/parallel.h"
#include "common/streams.h"
#include "files.h"

namespace {

using common::batch::SweepCase;
using common::batch::SweepRow;

// A toy tool: columns "a" and "b"; a case "bad" is malformed, "throw" throws in its
// run, "none" ends without a result; the output is the fields and their count.
struct Toy {
    // Atomic because a sweep with several jobs calls run from more than one thread.
    std::atomic<int> runs{0};
    common::batch::SweepRules rules;
    // The run rule captures `this`, so a Toy has to stay where it was built; the atomic member
    // already rules out copies.
    Toy()
    {
        rules.tool = "toy";
        rules.checkHeader = [](const std::vector<std::string>& h) -> common::Result<void> {
            for (const std::string& n : h)
                if (n != "a" && n != "b")
                    return common::Error{"header column " + n + " is unknown"};
            return {};
        };
        rules.checkCase = [](const std::vector<std::string>& f) -> common::Result<void> {
            if (f[0] == "bad")
                return common::Error{"bad case"};
            return {};
        };
        rules.outputHeader = [] { return std::vector<std::string>{"a", "b", "result"}; };
        // The flag in the returned row marks a case without a result, and one such row is enough
        // for exit status 1.
        rules.run = [this](const SweepCase& c) {
            ++runs;
            if (c.fields[0] == "throw")
                throw std::runtime_error("boom");
            std::vector<std::string> row = c.fields;
            row.push_back(c.fields[0] == "none" ? "" : "ok" + std::to_string(c.line));
            return SweepRow{row, c.fields[0] == "none"};
        };
        rules.errorRow = [](const SweepCase& c, std::string_view reason) {
            return SweepRow{{c.fields[0], c.fields[1], "failure: " + std::string(reason)}, true};
        };
    }
};

// Status 0 means every case has a result, 1 that some row has none, and 2 that the input was
// refused. A refusal leaves the output empty, header included, even when good cases come before
// the bad one.
TEST(BatchSweep, RowsStatusesAndMessages)
{
    struct Case {
        const char* name;
        std::string input;
        int status;
        std::string out;
        std::string err;
    };
    const std::string hint = "See 'toy --help' for the usage.\n";
    const std::vector<Case> cases = {
        {"blank lines anywhere, the header's line included", "\n\r\na,b\n\n1,2\n\n3,4\n\n", 0,
         "a,b,result\n1,2,ok5\n3,4,ok7\n", ""},
        {"a case without a result", "a,b\nnone,2\n1,2\n", 1, "a,b,result\nnone,2,\n1,2,ok3\n", ""},
        {"a throwing case gives an error row", "a,b\nthrow,2\n1,2\n", 1, "a,b,result\nthrow,2,failure: boom\n1,2,ok3\n",
         ""},
        {"a malformed case: nothing written", "a,b\n1,2\nbad,2\n", 2, "", "toy: line 3: bad case\n" + hint},
        {"a short record", "a,b\n1\n", 2, "", "toy: line 2: 1 fields, the header has 2\n" + hint},
        {"an unknown column", "a,c\n", 2, "", "toy: header column c is unknown\n" + hint},
        {"a repeated column", "a,a\n", 2, "", "toy: header column \"a\" appears more than once\n" + hint},
        {"no header", "\n\n", 2, "", "toy: no header record on standard input\n" + hint},
        {"a control character in a message", "a,\x1B[2J\n", 2, "", "toy: header column \\x1B[2J is unknown\n" + hint},
        {"a record past its bound", "a,b\n" + std::string(common::csv::kMaxRecordBytes + 1, 'x') + ",1\n", 2, "",
         "toy: line 2: record longer than 1048576 bytes\n" + hint},
    };
    for (const Case& c : cases) {
        // One job and four must give the same bytes, so the order of rows may not depend on which
        // thread finishes first.
        for (unsigned jobs : {1u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
            Toy toy;
            std::istringstream in(c.input);
            std::ostringstream out, err;
            EXPECT_EQ(common::batch::runSweep(toy.rules, in, out, err, jobs), c.status);
            EXPECT_EQ(out.str(), c.out);
            EXPECT_EQ(err.str(), c.err);
        }
    }
}

// An output that fails ends the sweep there: the cases after it are not run.
TEST(BatchSweep, AFailedWriteStopsTheSweep)
{
    ScratchDir scratch;
    std::string input = "a,b\n";
    // Far more rows than the buffer holds, so a write has to fail while cases are still waiting.
    for (int i = 0; i < 50000; ++i)
        input += "1,2\n";
    Toy toy;
    std::istringstream in(input);
    // /dev/full opens normally and refuses each write with ENOSPC, so the failure shows only when
    // the buffer is drained.
    common::FdOutBuf full(::open("/dev/full", O_WRONLY));
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(common::batch::runSweep(toy.rules, in, out, err, 1), 2);
    EXPECT_EQ(full.error(), ENOSPC);
    // Rows here are about 11 bytes, such as "1,2,ok1234" and its newline, so 64 KiB is full after
    // some 6000 runs; the bound leaves room above that.
    EXPECT_LT(toy.runs.load(), 10000);  // the first 64 KiB of output failed
}

TEST(RunInOrder, AThrowingWorkerEndsTheRunOnTheCallingThread)
{
    // Needs no atomic: runInOrder asks for items on the calling thread only.
    int next = 0;
    std::vector<int> emitted;
    auto run = [&](unsigned jobs) {
        // Both are reset for each run, or the second would start where the first stopped and never
        // meet 42.
        next = 0;
        emitted.clear();
        common::runInOrder(
            jobs, 8, [&]() -> std::optional<int> { return next < 100 ? std::optional<int>(next++) : std::nullopt; },
            [](const int& k) {
                if (k == 42)
                    throw std::runtime_error("worker");
                return k;
            },
            [&](const int&, int& r) { emitted.push_back(r); });
    };
    for (unsigned jobs : {1u, 4u}) {
        EXPECT_THROW(run(jobs), std::runtime_error);
        // With one job the values 0 to 41 are emitted before 42 throws. That makes 42 values, so
        // the bound cannot be lower.
        EXPECT_LE(emitted.size(), 42u);  // nothing after the throwing case
    }
}

TEST(BatchOptions, SecondsJobsClashesAndPrintableTexts)
{
    using common::batch::secondsFromText;
    EXPECT_EQ(secondsFromText("0.25"), 0.25);
    EXPECT_EQ(secondsFromText("3600"), 3600.0);
    // The forms the tools print a budget in read back.
    EXPECT_EQ(secondsFromText("1e-06"), 1e-06);
    EXPECT_EQ(secondsFromText("2.5E+1"), 25.0);
    EXPECT_EQ(secondsFromText("5."), 5.0);
    // "1000000001" and "1e10" are well-formed and test the upper limit; "0" and "0.0" show that a
    // budget must be above zero. The others are malformed, negative or not finite.
    for (const char* bad : {"", ".", "0", "0.0", "-1", "1.2.3", " 1", "1000000001", "inf", "e3", "1e", "1e+", ".e1",
                            "1e3.5", "1e10", "0x10"})
        EXPECT_FALSE(secondsFromText(bad)) << bad;
    EXPECT_EQ(common::batch::jobsFromText("1024"), 1024u);
    EXPECT_FALSE(common::batch::jobsFromText("1025"));
    EXPECT_FALSE(common::batch::jobsFromText("0"));

    ScratchDir scratch;
    const std::string file = scratch.path("c.case");
    // The temporary stream closes at the end of this statement, so the file exists before its name
    // is checked.
    std::ofstream(file) << "x";
    using common::batch::NamedFile;
    // The two paths differ as text but lead to one file, so comparing the strings would miss the
    // clash.
    const auto clash =
        common::batch::distinctFiles({{"--case", file, false}, {"--record", scratch.dir() + "/./c.case", true}});
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().message, "--case and --record name the same file \"" + scratch.dir() + "/./c.case\"");
    // The test never creates "n": two equal names must clash even when there is no file yet to
    // look up.
    EXPECT_FALSE(
        common::batch::distinctFiles({{"--profile", scratch.path("n"), true}, {"--record", scratch.path("n"), true}}));
    EXPECT_TRUE(common::batch::distinctFiles({{"--case", file, false}, {"--record", scratch.path("r"), true}}));
    // An empty name clashes with nothing.
    EXPECT_TRUE(common::batch::distinctFiles({{"--case", file, false}, {"--record", "", true}}));

    // Escape, tab and delete are written out, while the bytes of the last character are all above
    // 0x7F and stay.
    EXPECT_EQ(common::printable("a\x1B[31m\t\x7F中"), "a\\x1B[31m\\x09\\x7F中");
}

}  // namespace

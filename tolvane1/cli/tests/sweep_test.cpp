// The CSV sweep on several threads and as a stream: the same records in the same order
// for every number of threads, results written before a long piped input has been read
// whole, and a malformed record handled as --help says.
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "run_tool.h"

namespace {

using namespace tolvane1;
using Args = std::vector<std::string>;

const std::string kTool = TOLVANE1_CALC_PATH;
const std::string kHeader = "mode,Txttin,txtTw,txtu,txtL1,txtb1,txtb2,Combo2\n";

// A mixed sweep: both calculations, the three outer grades, warm surroundings that spend
// the march budgets, and cases that stop (text for a number, zero length, zero inlet
// temperature, a bare pipe in the equal-temperature calculation).
std::string mixedSweep()
{
    std::string csv = kHeader;
    const char* grades[] = {"保温材料石棉(700)", "保温材料石棉(580)", "\"a,b\""};
    for (int i = 0; i < 120; ++i) {
        const bool equal = i % 3 == 0;
        std::string tin = std::to_string(100 + (i * 41) % 700);
        std::string ta = i % 17 == 5 ? "900" : std::to_string((i % 5) * 10);
        std::string length = std::to_string(ta == "900" ? 1 + i % 2 : 1 + (i * 7) % 30);
        std::string b1 = "0.0" + std::to_string(2 + i % 7);
        std::string b2 = "0.0" + std::to_string(i % 5);
        if (i % 11 == 3)
            tin = "3OO";
        if (i % 13 == 4)
            length = "0";
        if (i % 19 == 7)
            tin = "0";
        if (i % 23 == 9)
            b1 = b2 = "0";
        csv += std::string(equal ? "equal" : "cooling") + "," + tin + "," + ta + ",10," + length + "," + b1 + "," + b2 +
               "," + grades[i % 3] + "\n";
    }
    return csv;
}

const std::vector<FieldSetting> kFixed = {{"txtw", "3"}, {"txtd1", "0.2"}, {"txtb", "0.005"}};

struct SweepRun {
    int status;
    std::string out, err;
};

SweepRun sweep(std::istream& in, unsigned jobs)
{
    std::ostringstream out, err;
    const int status = cli::runSweep(in, out, err, kFixed, jobs);
    return {status, out.str(), err.str()};
}

TEST(SweepThreads, EveryJobCountGivesTheSameRecords)
{
    const std::string input = mixedSweep();
    std::istringstream one(input);
    const SweepRun reference = sweep(one, 1);
    ASSERT_EQ(reference.status, 1);  // some cases stop
    EXPECT_EQ(reference.err, "");
    EXPECT_NE(reference.out.find("type-mismatch"), std::string::npos);
    EXPECT_NE(reference.out.find("division-by-zero"), std::string::npos);
    for (unsigned jobs : {2u, 4u, 7u}) {
        SCOPED_TRACE(jobs);
        std::istringstream in(input);
        const SweepRun run = sweep(in, jobs);
        EXPECT_EQ(run.status, reference.status);
        EXPECT_EQ(run.out, reference.out);
    }

    // The program reads its cases from a pipe here; --jobs 1 and --jobs 4 agree with
    // each other and with the run in process.
    Args args{"--csv"};
    for (const auto& s : kFixed)
        args.push_back(s.first + "=" + s.second);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        Args withJobs = args;
        withJobs.insert(withJobs.begin() + 1, {"--jobs", jobs});
        const ToolRun run = runTool(kTool, withJobs, input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, reference.out);
    }
}

TEST(SweepThreads, JobsOption)
{
    const auto jobsOf = [](const Args& args) -> std::optional<unsigned> {
        const auto parsed = cli::parseCommandLine(args);
        if (!parsed)
            return 0u;  // a usage error
        return parsed->jobs;
    };
    EXPECT_EQ(jobsOf({"--csv"}), std::nullopt);  // every core
    EXPECT_EQ(jobsOf({"--csv", "--jobs", "3"}), 3u);
    EXPECT_EQ(jobsOf({"--jobs=12", "--csv", "txtu=1"}), 12u);
    for (const Args& bad : {Args{"--csv", "--jobs"}, Args{"--csv", "--jobs", "0"}, Args{"--csv", "--jobs", "-2"},
                            Args{"--csv", "--jobs", "two"}, Args{"--csv", "--jobs=4097"}, Args{"--csv", "--jobs="},
                            Args{"equal", "--jobs", "2"}}) {
        SCOPED_TRACE(::testing::PrintToString(bad));
        EXPECT_EQ(jobsOf(bad), 0u);
    }
}

// Standard input as a pipe gives it: records made as they are read, no going back.
class PipedCases : public std::streambuf {
public:
    PipedCases(std::size_t cases, std::function<std::string(std::size_t)> record)
        : cases_(cases), record_(std::move(record))
    {
    }
    std::size_t given() const { return next_; }

protected:
    int_type underflow() override
    {
        if (next_ > cases_)
            return traits_type::eof();
        text_ = next_ == 0 ? kHeader : record_(next_);
        ++next_;
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(text_.front());
    }

private:
    std::size_t cases_, next_ = 0;
    std::function<std::string(std::size_t)> record_;
    std::string text_;
};

// Output that notes how much input had been read when the first case's record came.
class WatchedOutput : public std::streambuf {
public:
    explicit WatchedOutput(const PipedCases& input) : input_(input) {}
    std::string text;
    std::size_t givenAtFirstCase = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        text.append(s, static_cast<std::size_t>(n));
        if (givenAtFirstCase == 0 && text.find('\n') + 1 < text.size())
            givenAtFirstCase = input_.given();
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            xsputn(reinterpret_cast<const char*>(&c), 1);
        return c;
    }

private:
    const PipedCases& input_;
};

// A case that stops at once (its inlet temperature is no number), to keep long inputs quick.
std::string quickCase(std::size_t) { return "equal,x,20,10,1,0.05,0.03,\n"; }

TEST(SweepStream, LongPipedInputIsRunAsItIsRead)
{
    constexpr std::size_t kCases = 40000;
    PipedCases input(kCases, quickCase);
    std::istream in(&input);
    WatchedOutput output(input);
    std::ostream out(&output);
    std::ostringstream err;
    EXPECT_EQ(cli::runSweep(in, out, err, kFixed, 3), 1);
    EXPECT_GT(output.givenAtFirstCase, 0u);
    EXPECT_LT(output.givenAtFirstCase, kCases / 2);
    std::size_t lines = 0;
    for (char c : output.text)
        lines += c == '\n';
    EXPECT_EQ(lines, kCases + 1);
}

TEST(SweepStream, MalformedRecordOfAPipe)
{
    const auto withBadCaseAt = [](std::size_t bad) {
        return [bad](std::size_t i) { return i == bad ? std::string("warm,x,20,10,1,0.05,0.03,\n") : quickCase(i); };
    };
    // Within the cases checked ahead: a usage error, nothing written.
    {
        PipedCases input(200, withBadCaseAt(150));
        std::istream in(&input);
        std::ostringstream out, err;
        EXPECT_EQ(cli::runSweep(in, out, err, kFixed, 2), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("line 151: mode \"warm\""), std::string::npos) << err.str();
    }
    // Beyond them: the sweep stops at the bad record, the cases before it written.
    {
        PipedCases input(12000, withBadCaseAt(11000));
        std::istream in(&input);
        std::ostringstream out, err;
        EXPECT_EQ(cli::runSweep(in, out, err, kFixed, 2), 2);
        std::size_t lines = 0;
        for (char c : out.str())
            lines += c == '\n';
        EXPECT_EQ(lines, 1 + 10999u);
        EXPECT_NE(err.str().find("line 11001: mode \"warm\""), std::string::npos) << err.str();
        EXPECT_LT(input.given(), 12000u);  // nothing read past a window beyond it
    }
    // The same long input as a file (seekable) is checked whole: nothing written.
    {
        std::string text = kHeader;
        for (std::size_t i = 1; i <= 12000; ++i)
            text += withBadCaseAt(11000)(i);
        std::istringstream in(text);
        std::ostringstream out, err;
        EXPECT_EQ(cli::runSweep(in, out, err, kFixed, 2), 2);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("line 11001"), std::string::npos);
    }
}

}  // namespace

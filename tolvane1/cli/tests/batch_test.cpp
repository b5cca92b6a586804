// The batch tool: its command line, its sweep input checks, and runs of the real
// program whose printed lines must equal the calculation's outcome for the same case.
#include "batch.h"
#include "common/csv.h"
#include "run_tool.h"
#include "tolvane1/case.h"
#include "tolvane1/profile.h"
#include "tolvane1/sizing.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tolvane1;
namespace csv = common::csv;
using batch::Calculation;
using Args = std::vector<std::string>;

const std::string kTool = TOLVANE1_CALC_PATH;

// --- command line -----------------------------------------------------------

TEST(BatchCommandLine, AcceptsCalculationsAndSettings)
{
    struct Case {
        Args args;
        bool csv;
        std::optional<Calculation> calculation;
        std::vector<batch::Setting> settings;
    };
    const std::vector<Case> cases = {
        {{"equal"}, false, Calculation::EqualTemperature, {}},
        {{"cooling", "Txttin=300", "txtu=10"}, false, Calculation::CoolingPipe,
         {{"Txttin", "300"}, {"txtu", "10"}}},
        {{"txtb2=0", "equal"}, false, Calculation::EqualTemperature, {{"txtb2", "0"}}},
        {{"equal", "Combo2=a=b", "Combo1="}, false, Calculation::EqualTemperature,
         {{"Combo2", "a=b"}, {"Combo1", ""}}},
        {{"cooling", "Combo2=保温材料石棉(580)"}, false, Calculation::CoolingPipe,
         {{"Combo2", "保温材料石棉(580)"}}},
        {{"equal", "txtb2=0", "txtL1=5", "txtb2=0.1"}, false, Calculation::EqualTemperature,
         {{"txtL1", "5"}, {"txtb2", "0.1"}}},  // the last text of a field counts
        {{"--csv"}, true, std::nullopt, {}},
        {{"--csv", "txtu=10"}, true, std::nullopt, {{"txtu", "10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = batch::parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<batch::Command>(parsed))
            << std::get<batch::UsageError>(parsed).message;
        const auto& command = std::get<batch::Command>(parsed);
        EXPECT_FALSE(command.help);
        EXPECT_EQ(command.csv, c.csv);
        EXPECT_EQ(command.calculation, c.calculation);
        EXPECT_EQ(command.settings, c.settings);
    }
}

TEST(BatchCommandLine, RejectsMalformedLines)
{
    const std::vector<Args> cases = {
        {},                                   // no calculation
        {"Txttin=300"},                       // still none
        {"heat"},                             // unknown calculation
        {"Equal"},                            // words are exact
        {"equal", "cooling"},                 // two calculations
        {"equal", "txtX=1"},                  // unknown field
        {"equal", "txttin=1"},                // names are exact
        {"equal", "txtQ1=5"},                 // a result field is no input
        {"equal", "Txttin"},                  // missing '='
        {"equal", "=5"},                      // empty name
        {"equal", "--bogus"},                 // unknown option
        {"--csv", "equal"},                   // sweep takes modes from its column
        {"--csv", "mode=equal"},              // mode is no input field
        {"size", "equal", "txtb2"},           // no criterion
        {"size", "equal", "txtb2", "txtt03"}, // no limit
        {"size", "equal", "txtb2", "txtt03<=x"},  // limit not a number
        {"size", "warm", "txtb2", "txtt03<=1"},   // no calculation
        {"equal", "--step", "0.01"},          // --step without size
        {"equal", "--profile", "p.csv"},      // profile needs cooling
        {"size", "cooling", "txtb2", "txtt03<=1", "--profile", "p.csv"},
        {"--csv", "--case", "a.t1case"},      // one case only
        {"cooling", "--record"},              // no file
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = batch::parseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<batch::UsageError>(parsed));
        EXPECT_FALSE(std::get<batch::UsageError>(parsed).message.empty());
    }
}

TEST(BatchCommandLine, HelpWinsOverEverythingElse)
{
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"bogus", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = batch::parseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<batch::Command>(parsed));
        EXPECT_TRUE(std::get<batch::Command>(parsed).help);
    }
}

TEST(BatchOutput, FaultStaysOnOneLine)
{
    Outcome outcome;
    outcome.writes = {{"txtR1_ping", ".04"}, {"txtt1", ""}};
    outcome.fault = Fault{FaultKind::DivisionByZero, "", "除数为零\r\n第二行\n完", {}};
    EXPECT_EQ(batch::outcomeLines(outcome),
              "txtR1_ping=.04\ntxtt1=\nerror=division-by-zero: 除数为零 第二行 完\n");
    outcome.fault->detail = "单位管长散热损失 Q/L，管道的长度为 0";
    EXPECT_EQ(batch::faultText(*outcome.fault),
              "division-by-zero: 除数为零 第二行 完：单位管长散热损失 Q/L，管道的长度为 0");
}

// --- sweep input checks (in process) ----------------------------------------

struct SweepRun {
    int status;
    std::string out, err;
};

SweepRun sweep(const std::string& input, const std::vector<batch::Setting>& settings = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = batch::runSweep(in, out, err, settings);
    return {status, out.str(), err.str()};
}

std::string resultColumns()
{
    std::string columns;
    for (auto name : batch::kResultNames)
        columns += "," + std::string(name);
    return columns + ",error";
}

TEST(BatchSweep, RejectsBadInputBeforeRunningAnyCase)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<batch::Setting> settings;
    };
    const std::vector<Case> cases = {
        {"empty input", "", {}},
        {"no mode column", "Txttin,txtb2\n300,0.03\n", {}},
        {"unknown column", "mode,txtX\nequal,1\n", {}},
        {"result column in the header", "mode,txtQ1\nequal,1\n", {}},
        {"repeated column", "mode,txtb2,txtb2\nequal,0,0\n", {}},
        {"column also fixed on the command line", "mode,txtu\nequal,10\n", {{"txtu", "5"}}},
        {"bad mode in a later row", "mode,txtb2\nequal,0\ncooling,0\nheat,0\n", {}},
        {"empty mode", "mode,txtb2\n,0\n", {}},
        {"too few fields", "mode,txtb2,txtb1\nequal,0\n", {}},
        {"too many fields", "mode,txtb2\nequal,0,1\n", {}},
        {"unclosed quote", "mode,Combo2\nequal,\"abc\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepRun run = sweep(c.input, c.settings);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: tolvane1-calc"), std::string::npos);
    }
}

TEST(BatchSweep, HeaderEchoesInputsThenResultsThenError)
{
    const SweepRun headerOnly = sweep("\xEF\xBB\xBFtxtb2,mode\r\n\r\n");
    EXPECT_EQ(headerOnly.status, 0);
    EXPECT_EQ(headerOnly.out, "txtb2,mode" + resultColumns() + "\n");

    const SweepRun withFixed = sweep("mode\n", {{"txtu", "10"}, {"Combo2", "x"}});
    EXPECT_EQ(withFixed.out, "mode,txtu,Combo2" + resultColumns() + "\n");
}

// --- the real program -------------------------------------------------------

InputTexts realisticPipe()
{
    InputTexts in;
    in.Txttin = "300";
    in.txtTw = "20";
    in.txtu = "10";
    in.txtw = "3";
    in.txtL1 = "10.3";
    in.txtd1 = "0.2";
    in.txtb = "0.005";
    in.txtb1 = "0.05";
    in.txtb2 = "0.03";
    in.Combo1 = "保温材料硅酸铝";
    in.Combo2 = "保温材料石棉(580)";
    return in;
}

Args argumentsFor(const std::string& word, InputTexts in)
{
    Args args{word};
    for (auto name : batch::kInputNames)
        args.push_back(std::string(name) + "=" + *batch::inputField(in, name));
    return args;
}


struct PipeCase {
    const char* name;
    Calculation calculation;
    void (*edit)(InputTexts&);
};

TEST(BatchProgram, PrintsTheWritesAndStopOfTheCalculation)
{
    const std::vector<PipeCase> cases = {
        {"equal, realistic", Calculation::EqualTemperature, [](InputTexts&) {}},
        {"cooling, 20 segments", Calculation::CoolingPipe, [](InputTexts&) {}},
        {"cooling, below one segment", Calculation::CoolingPipe,
         [](InputTexts& in) { in.txtL1 = "0.3"; }},
        {"equal, single outer layer, full-width digits", Calculation::EqualTemperature,
         [](InputTexts& in) { in.txtb1 = "０"; in.Txttin = "３００．５"; in.Combo2 = ""; }},
        {"equal, empty inlet temperature", Calculation::EqualTemperature,
         [](InputTexts& in) { in.Txttin = ""; }},
        {"equal, zero length", Calculation::EqualTemperature,
         [](InputTexts& in) { in.txtL1 = "0"; }},
        {"cooling, inlet at 0 degrees", Calculation::CoolingPipe,
         [](InputTexts& in) { in.Txttin = "0"; }},
        {"cooling, velocity not a number", Calculation::CoolingPipe,
         [](InputTexts& in) { in.txtu = "ten"; }},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        InputTexts in = realisticPipe();
        c.edit(in);
        const Outcome expected = batch::runCalculation(c.calculation, in);
        const char* word = c.calculation == Calculation::CoolingPipe ? "cooling" : "equal";
        const ToolRun run = runTool(kTool, argumentsFor(word, in));
        EXPECT_EQ(run.out, batch::outcomeLines(expected));  // outcomeLines is pinned above
        EXPECT_EQ(run.exitCode, expected.fault ? 1 : 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(BatchProgram, FieldsNotGivenAreEmpty)
{
    // Only the inlet temperature: the next field read, the ambient, is empty.
    InputTexts in;
    in.Txttin = "300";
    const Outcome expected = runEqualTemperature(in);
    const ToolRun run = runTool(kTool, {"equal", "Txttin=300"});
    EXPECT_EQ(run.out, batch::outcomeLines(expected));  // outcomeLines is pinned above
    EXPECT_EQ(run.exitCode, expected.fault ? 1 : 0);
}

TEST(BatchProgram, UsageErrorsAndHelp)
{
    for (const Args& args : {Args{}, Args{"warm"}, Args{"equal", "txtd2=1"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: tolvane1-calc"), std::string::npos);
    }
    const ToolRun help = runTool(kTool, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, batch::usageText());
    EXPECT_EQ(help.err, "");
}

TEST(BatchProgram, SweepWritesOneRecordPerCase)
{
    // A sweep of the outer thickness with CRLF line ends, a byte-order mark, a quoted
    // material text with a comma, a blank line, and a case that stops.
    const std::string input =
        "\xEF\xBB\xBFtxtb2,mode,Combo2,txtL1\r\n"
        "0,equal,保温材料石棉(580),10\r\n"
        "0.1,cooling,\"保温材料石棉(700)\",10.3\r\n"
        "\r\n"
        "0.2,equal,\"a,b\",0\r\n"
        "\"\",cooling,\"\",2\r\n";
    struct Row {
        std::string b2, mode, combo2, length;
    };
    const std::vector<Row> rows = {
        {"0", "equal", "保温材料石棉(580)", "10"},
        {"0.1", "cooling", "保温材料石棉(700)", "10.3"},
        {"0.2", "equal", "a,b", "0"},
        {"", "cooling", "", "2"},
    };
    const std::vector<batch::Setting> fixed = {
        {"Txttin", "300"}, {"txtTw", "20"}, {"txtu", "10"}, {"txtw", "3"},
        {"txtd1", "0.2"},  {"txtb", "0.005"}, {"txtb1", "0.05"},
    };

    std::vector<std::string> header = {"txtb2", "mode", "Combo2", "txtL1"};
    for (const auto& s : fixed)
        header.push_back(s.first);
    header.insert(header.end(), batch::kResultNames.begin(), batch::kResultNames.end());
    header.push_back("error");
    std::string expected = csv::formatRecord(header);
    bool anyStop = false;
    for (const Row& r : rows) {
        InputTexts in = realisticPipe();
        for (const auto& s : fixed)
            *batch::inputField(in, s.first) = s.second;
        in.txtb2 = r.b2;
        in.Combo2 = r.combo2;
        in.txtL1 = r.length;
        in.Combo1 = "";
        const Outcome outcome = batch::runCalculation(*batch::calculationFromWord(r.mode), in);
        std::map<std::string, std::string> written;
        for (const FieldWrite& w : outcome.writes)
            written[w.field] = w.text;
        std::vector<std::string> record = {r.b2, r.mode, r.combo2, r.length};
        for (const auto& s : fixed)
            record.push_back(s.second);
        for (auto name : batch::kResultNames)
            record.push_back(written[std::string(name)]);
        record.push_back(outcome.fault ? batch::faultText(*outcome.fault) : "");
        expected += csv::formatRecord(record);
        anyStop = anyStop || outcome.fault.has_value();
    }

    Args args{"--csv"};
    for (const auto& s : fixed)
        args.push_back(s.first + "=" + s.second);
    const ToolRun run = runTool(kTool, args, input);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exitCode, anyStop ? 1 : 0);
    EXPECT_EQ(run.err, "");

    const ToolRun bad = runTool(kTool, {"--csv"}, "mode\nequal\nwarm\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
}

}  // namespace

namespace {

// A scratch directory for the files the tool writes, removed with its files.
struct Scratch {
    std::string dir;
    Scratch()
    {
        char templ[] = "/tmp/tolvane1-batch-XXXXXX";
        dir = mkdtemp(templ);
    }
    ~Scratch() { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Args withPipe(Args args, InputTexts in)
{
    for (auto name : batch::kInputNames)
        args.push_back(std::string(name) + "=" + *batch::inputField(in, name));
    return args;
}

TEST(BatchProgram, ProfileFileLeavesStandardOutputAlone)
{
    Scratch scratch;
    const InputTexts in = realisticPipe();
    const ToolRun plain = runTool(kTool, argumentsFor("cooling", in));
    const ToolRun withProfile =
        runTool(kTool, withPipe({"cooling", "--profile", scratch.path("p.csv")}, in));
    EXPECT_EQ(withProfile.out, plain.out);
    EXPECT_EQ(withProfile.exitCode, 0);

    std::vector<SegmentRow> rows;
    runCoolingPipe(in, CoolingHooks{{}, [&](const SegmentRow& r) { rows.push_back(r); }});
    EXPECT_EQ(slurp(scratch.path("p.csv")), profileCsv(rows));

    const ToolRun unwritable = runTool(kTool, withPipe({"cooling", "--profile", scratch.path("no/p.csv")}, in));
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

TEST(BatchProgram, SizeAnswersRefusesAndFindsNothing)
{
    // 20 mm of silicate: how much asbestos keeps the inlet surface at 40 °C?
    InputTexts in = realisticPipe();
    in.txtb1 = "0.02";
    SizingRequest request;
    request.calculation = CalculationKind::EqualTemperature;
    request.layer = "txtb2";
    request.criterion = "txtt03";
    request.limit = 40;
    request.step = "0.005";
    request.inputs = in;
    const SizingResult expected = std::get<SizingResult>(runSizing(request));
    ASSERT_TRUE(expected.answer);
    const std::string thickness = expected.points[*expected.answer].thickness;
    InputTexts atAnswer = in;
    atAnswer.txtb2 = thickness;

    const ToolRun run = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.005"}, in));
    EXPECT_EQ(run.out, "txtb2=" + thickness + "\n" + batch::outcomeLines(runEqualTemperature(atAnswer)));
    EXPECT_EQ(run.exitCode, 0);

    const ToolRun none = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=1", "--step", "0.05"}, in));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out.rfind("error=no-thickness: ", 0), 0u) << none.out;

    const ToolRun refused = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt3<=40"}, in));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");

    // A bare pipe at b2 = 0 stops; the point is listed on standard error.
    InputTexts single = in;
    single.txtb1 = "0";
    const ToolRun listed = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.01"}, single));
    EXPECT_NE(listed.err.find("txtb2=0.00 stopped: division-by-zero: "), std::string::npos) << listed.err;
}

TEST(BatchProgram, CaseFileUnderLaterSettingsAndRecords)
{
    Scratch scratch;
    InputTexts in = realisticPipe();
    {
        std::ofstream(scratch.path("a.t1case"), std::ios::binary) << std::get<std::string>(writeCase(in));
    }
    InputTexts shorter = in;
    shorter.txtL1 = "5";
    const ToolRun run = runTool(kTool, {"cooling", "--case", scratch.path("a.t1case"), "txtL1=5", "--record",
                                        scratch.path("r.html")});
    EXPECT_EQ(run.out, batch::outcomeLines(runCoolingPipe(shorter)));
    EXPECT_EQ(run.exitCode, 0);
    const std::string html = slurp(scratch.path("r.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<td>txtt_out</td><td>"), std::string::npos);

    // A record of a stopped run and of a sizing.
    const ToolRun stopped =
        runTool(kTool, withPipe({"equal", "--record", scratch.path("s.html")}, [&] {
                    InputTexts z = in;
                    z.txtL1 = "0";
                    return z;
                }()));
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(slurp(scratch.path("s.html")).find("计算中途停止：计算中出现无效的运算：单位管长散热损失 Q/L"),
              std::string::npos);
    const ToolRun sized = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.01",
                                                   "--record", scratch.path("z.html")}, in));
    EXPECT_NE(slurp(scratch.path("z.html")).find("满足判据的最小厚度"), std::string::npos);

    // A bad case file names its line; nothing runs.
    {
        std::ofstream(scratch.path("bad.t1case"), std::ios::binary) << "# Tolvane1 case 1\ntxtu=1\ntxtu=2\n";
    }
    const ToolRun bad = runTool(kTool, {"equal", "--case", scratch.path("bad.t1case")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("第 3 行："), std::string::npos) << bad.err;
    const ToolRun missing = runTool(kTool, {"equal", "--case", scratch.path("none.t1case")});
    EXPECT_EQ(missing.exitCode, 2);
}

}  // namespace

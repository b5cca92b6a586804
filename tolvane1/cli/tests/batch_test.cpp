// The batch tool: its command line, its sweep input checks, and runs of the real
// program whose printed lines must equal the calculation's outcome for the same case.
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "common/csv.h"
#include "common/round_trip.h"
#include "common/version.h"
#include "files.h"
#include "run_tool.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/profile.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace {

using namespace tolvane1;
using Args = std::vector<std::string>;

// TOLVANE1_CALC_PATH must come from the build as a string literal. Tests that go through runTool
// start the program at this path, so they see real exit codes and output streams; the others call
// the cli functions in this process.
const std::string kTool = TOLVANE1_CALC_PATH;

// --- command line -----------------------------------------------------------

TEST(BatchCommandLine, AcceptsCalculationsAndSettings)
{
    // The expected parse of one line. The comparison of settings is a plain vector comparison, so
    // the order of the entries counts as well as their texts.
    struct Case {
        Args args;
        bool csv;
        std::optional<CalculationKind> calculation;
        std::vector<FieldSetting> settings;
    };
    // A setting is split at its first '=', so Combo2=a=b keeps "a=b" as its text, and an empty
    // text is kept as a setting of its own. A repeated name moves to its latest place: txtb2=0,
    // txtL1=5, txtb2=0.1 gives txtL1 and then txtb2, not the other way round.
    const std::vector<Case> cases = {
        {{"equal"}, false, CalculationKind::EqualTemperature, {}},
        {{"cooling", "Txttin=300", "txtu=10"},
         false,
         CalculationKind::CoolingPipe,
         {{"Txttin", "300"}, {"txtu", "10"}}},
        {{"txtb2=0", "equal"}, false, CalculationKind::EqualTemperature, {{"txtb2", "0"}}},
        {{"equal", "Combo2=a=b", "Combo1="},
         false,
         CalculationKind::EqualTemperature,
         {{"Combo2", "a=b"}, {"Combo1", ""}}},
        {{"cooling", "Combo2=保温材料石棉(580)"},
         false,
         CalculationKind::CoolingPipe,
         {{"Combo2", "保温材料石棉(580)"}}},
        {{"equal", "txtb2=0", "txtL1=5", "txtb2=0.1"},
         false,
         CalculationKind::EqualTemperature,
         {{"txtL1", "5"}, {"txtb2", "0.1"}}},  // the last text of a field counts
        {{"--csv"}, true, std::nullopt, {}},
        {{"--csv", "txtu=10"}, true, std::nullopt, {{"txtu", "10"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = cli::parseCommandLine(c.args);
        // Fatal, because the next line dereferences the result. A failure here leaves the whole
        // test, so the cases after it do not run.
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        const auto& command = *parsed;
        EXPECT_FALSE(command.help);
        EXPECT_EQ(command.csv, c.csv);
        EXPECT_EQ(command.calculation, c.calculation);
        EXPECT_EQ(command.settings, c.settings);
    }
}

// Here it is enough that a line is refused with some message; OptionFormsAndTheirWords pins exact
// wordings.
TEST(BatchCommandLine, RejectsMalformedLines)
{
    // Most rows change one thing in a line that would otherwise be taken, so a rule that gets lost
    // shows up under its own arguments. The row without a remark holds that a sizing takes no
    // --profile, even when its calculation is cooling.
    const std::vector<Args> cases = {
        {},                                       // no calculation
        {"Txttin=300"},                           // still none
        {"heat"},                                 // unknown calculation
        {"Equal"},                                // words are exact
        {"equal", "cooling"},                     // two calculations
        {"equal", "txtX=1"},                      // unknown field
        {"equal", "txttin=1"},                    // names are exact
        {"equal", "txtQ1=5"},                     // a result field is no input
        {"equal", "Txttin"},                      // missing '='
        {"equal", "=5"},                          // empty name
        {"equal", "--bogus"},                     // unknown option
        {"--csv", "equal"},                       // sweep takes modes from its column
        {"--csv", "mode=equal"},                  // mode is no input field
        {"size", "equal", "txtb2"},               // no criterion
        {"size", "equal", "txtb2", "txtt03"},     // no limit
        {"size", "equal", "txtb2", "txtt03<=x"},  // limit not a number
        {"size", "warm", "txtb2", "txtt03<=1"},   // no calculation
        {"equal", "--step", "0.01"},              // --step without size
        {"equal", "--profile", "p.csv"},          // profile needs cooling
        {"size", "cooling", "txtb2", "txtt03<=1", "--profile", "p.csv"},
        {"--csv", "--case", "a.t1case"},  // one case only
        {"cooling", "--record"},          // no file
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = cli::parseCommandLine(args);
        // Must be fatal: the next line reads error(), which is there only for a refused line.
        ASSERT_FALSE(parsed.ok());
        EXPECT_FALSE(parsed.error().message.empty());
    }
}

// Which forms of an option are taken, and the words of a refusal: --jobs and
// --max-seconds take their value joined too, the file options and size's options only
// as the next argument, which must not be empty.
TEST(BatchCommandLine, OptionFormsAndTheirWords)
{
    struct Case {
        Args args;
        std::string error;  // "" when the line is taken
    };
    // A joined form that is not an option falls through to the NAME=TEXT reading, which is why
    // --case=c.t1case is reported as an unknown input field and not as an unknown option; --bogus,
    // having no '=', is an unknown option. In the same way a limit counts only directly after
    // "economic": once a cost stands between them, txtt03<=1 is split at its '=' into the name
    // "txtt03<" and the text "1".
    const Case cases[] = {
        {{"--csv", "--jobs=3"}, ""},
        {{"--csv", "--jobs"}, "--jobs needs a number of threads"},
        {{"--csv", "--jobs="}, "--jobs takes a whole number from 1 to 1024, not \"\""},
        {{"cooling", "--max-seconds=0.5"}, ""},
        {{"cooling", "--max-seconds"}, "--max-seconds needs a number of seconds"},
        {{"cooling", "--max-seconds", ""},
         "--max-seconds takes a positive number of seconds up to 1000000000 (such as "
         "30, 0.5 or 1e-06), not \"\""},
        {{"cooling", "--case=c.t1case"}, "\"--case\" is not an input field"},
        {{"cooling", "--case", ""}, "--case needs a value"},
        {{"cooling", "--profile"}, "--profile needs a value"},
        {{"cooling", "--record", "r.doc"}, "--record takes a name ending in .pdf, .html or .txt, not \"r.doc\""},
        {{"equal", "--step"}, "--step needs a value"},
        {{"equal", "--max", "1"}, "--max belongs to size"},
        {{"size", "equal", "txtb2", "txtt03<=1", "--step", "0.01", "--max=1"}, "\"--max\" is not an input field"},
        {{"size", "equal", "txtb2"}, "size needs equal|cooling LAYER FIELD<=LIMIT or equal|cooling LAYER economic"},
        {{"size", "equal", "txtb2", "economic", "q_area<=40", "cost.heat=1", "--curve", "c.csv"}, ""},
        {{"size", "equal", "txtb2", "economic", "--curve"}, "--curve needs a value"},
        {{"equal", "--curve", "c.csv"}, "--curve belongs to size"},
        {{"size", "equal", "txtb2", "txtt03<=1", "--curve", "c.csv"},
         "--curve belongs to an economic sizing (size equal|cooling LAYER economic)"},
        {{"size", "equal", "txtb2", "economic", "cost.heat=1", "txtt03<=1"}, "\"txtt03<\" is not an input field"},
        {{"--csv=1"}, "\"--csv\" is not an input field"},
        {{"--csv", "--bogus"}, "unknown option \"--bogus\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = cli::parseCommandLine(c.args);
        // A taken line is mapped to the empty string, so one exact comparison covers both outcomes
        // and a failure prints the unexpected message.
        EXPECT_EQ(parsed ? std::string() : parsed.error().message, c.error);
    }
}

// The third line holds a word that would be refused on its own, which shows that help is found
// before the rest is judged.
TEST(BatchCommandLine, HelpWinsOverEverythingElse)
{
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"bogus", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = cli::parseCommandLine(args);
        ASSERT_TRUE(parsed.ok());
        EXPECT_TRUE(parsed->help);
    }
}

TEST(BatchOutput, FaultStaysOnOneLine)
{
    // The outcome is built by hand, so this tests the printing alone, without any calculation.
    Outcome outcome;
    // A write with an empty text still gets its line, "txtt1=", so a cleared field can be told
    // apart from one that was not written.
    outcome.writes = {{"txtR1_ping", ".04"}, {"txtt1", ""}};
    outcome.fault = Fault{FaultKind::DivisionByZero, "", "除数为零\r\n第二行\n完", {}};
    // A CR LF pair becomes one blank, not two, and the single LF also becomes one. Without this a
    // message could spread over lines and break the one-line-per-field output.
    EXPECT_EQ(cli::outcomeLines(outcome), "txtR1_ping=.04\ntxtt1=\nerror=division-by-zero: 除数为零 第二行 完\n");
    // With a detail set, the text is the message, a full-width colon and the detail, so the step
    // that stopped is part of the same line.
    outcome.fault->detail = "单位管长散热损失 Q/L，管道的长度为 0";
    EXPECT_EQ(cli::faultText(*outcome.fault),
              "division-by-zero: 除数为零 第二行 完：单位管长散热损失 Q/L，管道的长度为 0");
}

// --- sweep input checks (in process) ----------------------------------------

struct SweepRun {
    // The status that cli::runSweep returns, which stands for the exit code of the tool.
    int status;
    std::string out, err;
};

// Runs a sweep in this process on string streams, with the default of one thread and no time
// budget.
SweepRun sweep(const std::string& input, const std::vector<FieldSetting>& settings = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = cli::runSweep(in, out, err, settings);
    return {status, out.str(), err.str()};
}

// The tail of the header line. It begins with a comma so that it can be appended directly to the
// input columns: "mode" + ",txtR1_ping,..." + ",error".
std::string resultColumns()
{
    std::string columns;
    for (auto name : cli::kResultNames) {
        columns += ',';
        columns += name;
    }
    return columns + ",error";
}

// A sweep is checked to its end before a case runs. The case with a bad mode in a later row has
// two good rows ahead of it, and it must still be refused like a bad header.
TEST(BatchSweep, RejectsBadInputBeforeRunningAnyCase)
{
    struct Case {
        const char* name;
        std::string input;
        std::vector<FieldSetting> settings;
    };
    // The rows cover the header (absent, unknown, repeated or doubly given names), then the mode
    // words, then the shape of the records. A column also given as a setting is refused because
    // one input would have two sources.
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
        // The in-process result is repacked in the order status, out, err, so it passes the same
        // check as a run of the real program.
        expectUsageError(ToolRun{run.status, run.out, run.err}, "tolvane1-calc");
    }
}

TEST(BatchSweep, HeaderEchoesInputsThenResultsThenError)
{
    // A byte-order mark, CRLF ends and a blank line must leave no trace in the output, and a sweep
    // without cases succeeds. Take care when changing this literal: a hex escape runs on over hex
    // digits, so a column name starting with a digit or a to f directly after \xBF would be
    // swallowed by it.
    const SweepRun headerOnly = sweep("\xEF\xBB\xBFtxtb2,mode\r\n\r\n");
    EXPECT_EQ(headerOnly.status, 0);
    EXPECT_EQ(headerOnly.out, "txtb2,mode" + resultColumns() + "\n");

    // Fixed settings become columns too, after those of the input and in the order given, so each
    // record shows the inputs it was run with.
    const SweepRun withFixed = sweep("mode\n", {{"txtu", "10"}, {"Combo2", "x"}});
    EXPECT_EQ(withFixed.out, "mode,txtu,Combo2" + resultColumns() + "\n");
}

// --- the real program -------------------------------------------------------

FieldTexts realisticPipe()
{
    // The base case, with all eleven inputs set. Tests edit a copy of it, and the written-out
    // figures below depend on these texts, so a change here means working those figures out again.
    FieldTexts in;
    in.Txttin = "300";
    in.txtTw = "20";
    in.txtu = "10";
    in.txtw = "3";
    // Chosen to be no whole number of segments: the long-run case below counts two thousand
    // million segments for 1e9, so half a unit each, and 10.3 gives 20 with a remainder.
    in.txtL1 = "10.3";
    in.txtd1 = "0.2";
    in.txtb = "0.005";
    in.txtb1 = "0.05";
    in.txtb2 = "0.03";
    in.Combo1 = "保温材料硅酸铝";
    in.Combo2 = "保温材料石棉(580)";
    return in;
}

Args argumentsFor(const std::string& word, FieldTexts in)
{
    // The calculation word comes first, then one NAME=TEXT for each name in kInputNames, empty
    // texts included. The pointer from inputText is dereferenced unchecked, which relies on that
    // list holding nothing but known input fields.
    Args args{word};
    for (auto name : cli::kInputNames)
        args.push_back(std::string(name) + "=" + *inputText(in, name));
    return args;
}

// The lines the program prints for each case, written out in full rather than built
// with the functions the program calls, so that a fault they share cannot hide.
struct PipeCase {
    const char* name;
    CalculationKind calculation;
    // A plain function pointer, so an edit must be a lambda without captures.
    void (*edit)(FieldTexts&);
    // Not owned: a text built at run time has to outlive the case that points to it.
    const char* lines;
    // 0 when the calculation ended, 1 when it stopped with an error line.
    int exitCode;
};

// The equal calculation writes these seven fields as empty texts, clearing what a cooling run
// would leave in them. They therefore appear in its output, unlike fields it does not write.
constexpr const char* kEqualCleared = "txtt1=\ntxtt2=\ntxtt3=\ntxtt1p=\ntxtt2p=\ntxtt3p=\ntxtt_out=\n";

TEST(BatchProgram, PrintsTheWritesAndStopOfTheCalculation)
{
    // A named string and not a temporary, because the case table keeps a pointer to its
    // characters. The lines stand in the order of the writes: equal writes txtQ_rate before the
    // temperatures and txtQ_lv after them, unlike cooling.
    const std::string equalRealistic = std::string(
                                           "txtR1_ping=.07756\ntxtR2_ping=.20011\ntxtQ1=2665.8\ntxtQ_rate=258.816\n"
                                           "txtt01=281.18\nTxtt02=74.39\ntxtt03=37.91\ntxtQ_lv=4.393\n") +
                                       kEqualCleared;
    const std::string equalSingleLayer = std::string(
                                             "txtR1_ping=.09242\ntxtR2_ping=.16579\ntxtQ1=7145.3\ntxtQ_rate=693.719\n"
                                             "txtt01=251.63\nTxtt02=252.61\ntxtt03=84.27\ntxtQ_lv=11.763\n") +
                                         kEqualCleared;
    // Numbers print without a leading zero, so zero itself is "." and 300 is "300.". The two
    // arithmetic stops differ by their numerator: with zero length txtQ1 is zero and the step
    // divides 0 by 0, an invalid operation, while with the inlet at 0 txtQ1 is -35.6 and the step
    // is a division by zero. Writes made before a stop are still printed; a text that is no number
    // stops the run before the first write.
    const std::vector<PipeCase> cases = {
        {"equal, realistic", CalculationKind::EqualTemperature, [](FieldTexts&) {}, equalRealistic.c_str(), 0},
        {"cooling, 20 segments", CalculationKind::CoolingPipe, [](FieldTexts&) {},
         "txtR1_ping=.07688\ntxtR2_ping=.20005\ntxtQ1=1264.44\ntxtQ_lv=2.084\ntxtQ_rate=122.76\n"
         "txtt_out=287.47\ntxtt01=281.18\nTxtt02=74.39\ntxtt03=37.91\ntxtt1=271.44\ntxtt2=71.66\n"
         "txtt3=37.19\ntxtt1p=276.31\ntxtt2p=73.02\ntxtt3p=37.55\n",
         0},
        // No segment: the outlet is the inlet, every other figure stays zero.
        {"cooling, below one segment", CalculationKind::CoolingPipe, [](FieldTexts& in) { in.txtL1 = "0.3"; },
         "txtR1_ping=.021\ntxtR2_ping=.09825\ntxtQ1=.\ntxtQ_lv=.\ntxtQ_rate=.\ntxtt_out=300.\n"
         "txtt01=.\nTxtt02=.\ntxtt03=.\ntxtt1=.\ntxtt2=.\ntxtt3=.\ntxtt1p=.\ntxtt2p=.\ntxtt3p=.\n",
         0},
        {"equal, single outer layer, full-width digits", CalculationKind::EqualTemperature,
         [](FieldTexts& in) {
             // Full-width digits and the full-width point must read as the plain ones do: 0 for
             // this layer and 300.5 for the inlet.
             in.txtb1 = "０";
             in.Txttin = "３００．５";
             in.Combo2 = "";
         },
         equalSingleLayer.c_str(), 0},
        {"equal, empty inlet temperature", CalculationKind::EqualTemperature, [](FieldTexts& in) { in.Txttin = ""; },
         "error=type-mismatch: 类型不匹配：热空气进口温度（℃）\n", 1},
        {"equal, zero length", CalculationKind::EqualTemperature, [](FieldTexts& in) { in.txtL1 = std::string("0"); },
         "txtR1_ping=.07756\ntxtR2_ping=.20011\ntxtQ1=.\n"
         "error=invalid-operation: 计算中出现无效的运算：单位管长散热损失 Q/L，管道的长度为 0\n",
         1},
        {"cooling, inlet at 0 degrees", CalculationKind::CoolingPipe,
         [](FieldTexts& in) { in.Txttin = std::string("0"); },
         "txtR1_ping=.02603\ntxtR2_ping=.16073\ntxtQ1=-35.6\nerror=division-by-zero: 计算中出现除数为零："
         "散热损失率 Q/H，热空气进口温度为 0，管内热空气流速为 10，管道内直径为 0.2\n",
         1},
        {"cooling, velocity not a number", CalculationKind::CoolingPipe, [](FieldTexts& in) { in.txtu = "ten"; },
         "error=type-mismatch: 类型不匹配：管内热空气流速（m/s）\n", 1},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so an edit cannot leak into the next one.
        FieldTexts in = realisticPipe();
        c.edit(in);
        const char* word = c.calculation == CalculationKind::CoolingPipe ? "cooling" : "equal";
        const ToolRun run = runTool(kTool, argumentsFor(word, in));
        EXPECT_EQ(run.out, c.lines);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // A stopped calculation is a result, not a misuse: its error line belongs to standard
        // output, and standard error stays empty.
        EXPECT_EQ(run.err, "");
    }
}

TEST(BatchProgram, FieldsNotGivenAreEmpty)
{
    // Only the inlet temperature: the next field read, the ambient, is empty.
    const ToolRun run = runTool(kTool, {"equal", "Txttin=300"});
    EXPECT_EQ(run.out, "error=type-mismatch: 类型不匹配：外界环境温度（℃）\n");
    // An input that is not given is an empty field, as in a fresh window, so this is a stopped
    // calculation with status 1 and not a usage error with status 2.
    EXPECT_EQ(run.exitCode, 1);
}

TEST(BatchProgram, UsageErrorsAndHelp)
{
    // Nothing at all, an unknown calculation word, and an unknown field after a good word.
    for (const Args& args : {Args{}, Args{"warm"}, Args{"equal", "txtd2=1"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        expectUsageError(runTool(kTool, args), "tolvane1-calc");
    }
    const ToolRun help = runTool(kTool, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help that was asked for goes to standard output with status 0, unlike the refusals above.
    EXPECT_EQ(help.out, cli::usageText());
    EXPECT_EQ(help.err, "");
}

TEST(BatchProgram, VersionWinsOverAllButHelp)
{
    const std::string version = std::string("tolvane1-calc ") + common::kVersion + "\n";
    for (const Args& args : {Args{"--version"}, Args{"warm", "--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ToolRun run = runTool(kTool, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, version);
        EXPECT_EQ(run.err, "");
    }
    // Help has the higher rank whatever the order: here --version comes first and the usage text
    // is still printed.
    EXPECT_EQ(runTool(kTool, {"--version", "--help"}).out, cli::usageText());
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
    // Seven fixed inputs and three input columns of the sweep make ten of the eleven. Combo1 is
    // given nowhere, so it stays empty in the calculation and gets no column in the output.
    const std::vector<FieldSetting> fixed = {
        {"Txttin", "300"}, {"txtTw", "20"},   {"txtu", "10"},    {"txtw", "3"},
        {"txtd1", "0.2"},  {"txtb", "0.005"}, {"txtb1", "0.05"},
    };
    // Input columns in file order, then the fixed inputs, the fifteen results and the
    // error; a field a calculation leaves alone or never reaches stays empty.
    const std::string expected =
        "txtb2,mode,Combo2,txtL1,Txttin,txtTw,txtu,txtw,txtd1,txtb,txtb1,txtR1_ping,txtR2_ping,txtQ1,"
        "txtQ_lv,txtQ_rate,txtt_out,txtt01,Txtt02,txtt03,txtt1,txtt2,txtt3,txtt1p,txtt2p,txtt3p,error\n"
        "0,equal,保温材料石棉(580),10,300,20,10,3,0.2,0.005,0.05,.07427,.19929,2828.01,4.66,282.801,,"
        "279.54,43.15,43.52,,,,,,,\n"
        "0.1,cooling,保温材料石棉(700),10.3,300,20,10,3,0.2,0.005,0.05,.08039,.24072,1121.09,1.847,108.84,"
        "288.84,283.16,107.57,31.74,274.47,103.72,31.24,278.82,105.65,31.49,\n"
        "0.2,equal,\"a,b\",0,300,20,10,3,0.2,0.005,0.05,.08742,.16075,.,,,,,,,,,,,,,"
        "invalid-operation: 计算中出现无效的运算：单位管长散热损失 Q/L，管道的长度为 0\n"
        ",cooling,,2,300,20,10,3,0.2,0.005,0.05,,,,,,,,,,,,,,,,type-mismatch: 类型不匹配：外保温层厚度（m）\n";

    Args args{"--csv"};
    // Passed on in the order of the list, since the output columns follow the order of the
    // arguments.
    for (const auto& s : fixed)
        args.push_back(s.first + "=" + s.second);
    const ToolRun run = runTool(kTool, args, input);
    // Quotes are written where a text needs them: "a,b" keeps its quotes, while the material that
    // was quoted in the input without a comma comes out bare. The row of zero length keeps the
    // three values written before its stop.
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exitCode, 1);  // a case stopped
    EXPECT_EQ(run.err, "");

    // The first row is good, yet nothing may be printed: a bad mode further down is a usage error
    // with status 2, not a stopped case with status 1.
    const ToolRun bad = runTool(kTool, {"--csv"}, "mode\nequal\nwarm\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
}

}  // namespace

namespace {

// Like argumentsFor, but behind arguments of any kind. The inputs come last here, so what a test
// appends to the result comes later still and wins over them.
Args withPipe(Args args, FieldTexts in)
{
    for (auto name : cli::kInputNames)
        args.push_back(std::string(name) + "=" + *inputText(in, name));
    return args;
}

TEST(BatchProgram, ProfileFileLeavesStandardOutputAlone)
{
    ScratchDir scratch;
    const FieldTexts in = realisticPipe();
    // The same case without a profile is the reference for standard output.
    const ToolRun plain = runTool(kTool, argumentsFor("cooling", in));
    const ToolRun withProfile = runTool(kTool, withPipe({"cooling", "--profile", scratch.path("p.csv")}, in));
    EXPECT_EQ(withProfile.out, plain.out);
    EXPECT_EQ(withProfile.exitCode, 0);

    std::vector<SegmentRow> rows;
    // The same calculation in this process, collecting its rows through the callback; the first
    // member of the options stays empty. The file must hold exactly what profileCsv makes of these
    // rows.
    runFields(CalculationKind::CoolingPipe, in, RequestOptions{{}, [&](const SegmentRow& r) { rows.push_back(r); }});
    EXPECT_EQ(readFile(scratch.path("p.csv")), profileCsv(rows));

    // The test makes no directory "no", so the file cannot be opened. That is status 2, although
    // the calculation itself would end well.
    const ToolRun unwritable = runTool(kTool, withPipe({"cooling", "--profile", scratch.path("no/p.csv")}, in));
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

TEST(BatchProgram, SizeAnswersRefusesAndFindsNothing)
{
    // 20 mm of silicate: how much asbestos keeps the inlet surface at 40 °C?
    FieldTexts in = realisticPipe();
    in.txtb1 = "0.02";
    // The in-process twin of the command line below: same layer, criterion, limit, step and
    // inputs. Both must be changed together.
    SizingRequest request;
    request.calculation = CalculationKind::EqualTemperature;
    request.layer = "txtb2";
    request.criterion = "txtt03";
    request.limit = 40;
    request.step = "0.005";
    request.inputs = in;
    const SizingResult expected = runSizing(request).value();
    // Fatal, because the answer is used as an index on the next line.
    ASSERT_TRUE(expected.answer);
    // The answer is an index into the grid points, and the thickness is taken as its text, not as
    // a number, so that the printed line can be compared character by character.
    const std::string thickness = expected.points[*expected.answer].thickness;
    FieldTexts atAnswer = in;
    atAnswer.txtb2 = thickness;

    const ToolRun run = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.005"}, in));
    EXPECT_EQ(run.out,
              "txtb2=" + thickness + "\n" + cli::outcomeLines(runFields(CalculationKind::EqualTemperature, atAnswer)));
    EXPECT_EQ(run.exitCode, 0);

    // No thickness brings txtt03 down to 1 here. That is an outcome with status 1, and rfind with
    // position 0 checks that the output begins with the error line.
    const ToolRun none = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=1", "--step", "0.05"}, in));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out.rfind("error=no-thickness: ", 0), 0u) << none.out;

    // The equal calculation writes txtt3 only as an empty text, so there is no figure to hold
    // against a limit and the request is refused with status 2.
    const ToolRun refused = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt3<=40"}, in));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");

    // A bare pipe at b2 = 0 stops; the point is listed on standard error.
    FieldTexts single = in;
    single.txtb1 = "0";
    const ToolRun listed = runTool(kTool, withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.01"}, single));
    // The thickness is written with the decimals of the step: a step of 0.01 makes the first point
    // "0.00".
    EXPECT_NE(listed.err.find("txtb2=0.00 stopped: division-by-zero: "), std::string::npos) << listed.err;
}

// The economic thickness against the annual cost worked out here from the calculation
// at every grid thickness: txtQ1 as computed, the formulas of the costs in the order
// an engineer writes them, so the tool's figures must agree to the bit.
struct EconomicCase {
    const char* name;
    CalculationKind calculation;
    const char* layer;
    const char* limit;  // FIELD<=LIMIT, or ""
    Args costs;         // cost.NAME=TEXT
    double rate;        // S as the test works it out from the costs
};

// Gives the computed value, not the rounded text that is printed. A field that was not written
// gives NaN, which fails any <= test, so such a point cannot count as meeting a limit.
double written(const Outcome& o, std::string_view field)
{
    for (const FieldWrite& w : o.writes)
        if (w.field == field)
            return w.value;
    return std::nan("");
}

TEST(BatchProgram, EconomicThicknessIsTheLeastAnnualCostOfTheGrid)
{
    const double pi = 3.141592653589793;
    // The annuity factor i(1+i)^n / ((1+i)^n - 1) for i = 0.08 and n = 15: 1.08^15 is about 3.172,
    // so the result is about 0.1168. It has to match the rate that the tool derives from
    // cost.interest and cost.years to the last bit, so keep the order of operations.
    const double s10 = 0.08 * std::pow(1.08, 15) / (std::pow(1.08, 15) - 1);
    const EconomicCase cases[] = {
        {"outer layer, no limit, S given",
         CalculationKind::EqualTemperature,
         "txtb2",
         "",
         {"cost.heat=40", "cost.hours=8000", "cost.inner=900", "cost.outer=600", "cost.rate=0.2"},
         0.2},
        {"outer layer, surface limit, S from i and n",
         CalculationKind::EqualTemperature,
         "txtb2",
         "txtt03<=30",
         {"cost.heat=40", "cost.hours=8000", "cost.inner=900", "cost.outer=3000", "cost.interest=0.08",
          "cost.years=15"},
         s10},
        {"inner layer, cooling, cover paid, S given",
         CalculationKind::CoolingPipe,
         "txtb1",
         "",
         {"cost.heat=25", "cost.hours=6000", "cost.inner=1200", "cost.outer=500", "cost.cover=35", "cost.rate=0.15"},
         0.15},
        {"inner layer, loss per square metre, S from i and n",
         CalculationKind::EqualTemperature,
         "txtb1",
         "q_area<=60",
         {"cost.heat=25", "cost.hours=6000", "cost.inner=1200", "cost.outer=500", "cost.interest=0.08",
          "cost.years=15"},
         s10},
        {"outer layer, cooling, loss per metre limit",
         CalculationKind::CoolingPipe,
         "txtb2",
         "txtQ_lv<=2.1",
         {"cost.heat=60", "cost.hours=8760", "cost.inner=900", "cost.outer=2500", "cost.cover=20", "cost.rate=0.25"},
         0.25},
    };
    for (const EconomicCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        FieldTexts in = realisticPipe();
        // Serves only to list the grid thicknesses, so it has no inputs or criterion. Its step and
        // max must match the --step and --max given to the tool below.
        SizingRequest grid;
        grid.calculation = c.calculation;
        grid.layer = c.layer;
        grid.step = "0.01";
        grid.max = "0.3";
        // Looks a cost up by its name with the '=' included, so that one name cannot match the
        // start of a longer one. A cost that is not listed counts as 0, as cost.cover does in
        // several cases.
        auto cost = [&c](const char* name) {
            for (const std::string& a : c.costs)
                if (a.rfind(std::string(name) + "=", 0) == 0)
                    return std::stod(a.substr(a.find('=') + 1));
            return 0.0;
        };
        const double P = cost("cost.heat"), H = cost("cost.hours"), C1 = cost("cost.inner"), C2 = cost("cost.outer"),
                     CP = cost("cost.cover");
        std::string field;
        double limit = 0;
        if (*c.limit) {
            // Splits the limit at "<=": "txtt03<=30" gives the field txtt03 and the limit 30.
            const std::string l = c.limit;
            field = l.substr(0, l.find("<="));
            limit = std::stod(l.substr(l.find("<=") + 2));
        }

        // The sweep: annual cost of every grid point that ends with a result and meets
        // the limit; the least, the thinnest of equals.
        std::vector<std::vector<std::string>> rows;
        std::optional<std::size_t> best;
        // These figures belong to the point in `best` and mean nothing until it is set. The
        // unlimited pair follows the least cost without regard to the limit, for the comparison at
        // the end.
        double bestAnnual = 0, bestHeat = 0, bestInvestment = 0, unlimitedBest = 0;
        std::optional<double> unlimitedAnnual;
        const std::vector<std::string> texts = sizingGrid(grid).value();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            FieldTexts at = in;
            *inputText(at, c.layer) = texts[i];
            const Outcome o = runFields(c.calculation, at);
            if (o.fault) {
                // A stopped point keeps its place in the curve with empty costs, so the rows stay
                // in step with the grid.
                rows.push_back({texts[i], "", "", ""});
                continue;
            }
            const double Q = written(o, "txtQ1");
            const double L = std::stod(at.txtL1);
            // Diameters from the pipe outwards, with the thicknesses read from `at` so that the
            // varied layer counts. For the base case D0 = 0.2 + 0.01 = 0.21, D1 = 0.31 and D2 =
            // 0.37, which gives V1 of about 0.421, V2 of about 0.330 and A of about 11.97.
            const double D0 = std::stod(at.txtd1) + 2 * std::stod(at.txtb);
            const double D1 = D0 + 2 * std::stod(at.txtb1);
            const double D2 = D1 + 2 * std::stod(at.txtb2);
            const double V1 = pi / 4 * (D1 * D1 - D0 * D0) * L;
            const double V2 = pi / 4 * (D2 * D2 - D1 * D1) * L;
            const double A = pi * D2 * L;
            // In the first case at a thickness of 0.03, txtQ1 is about 2665.8, so heat is about
            // 2665.8 * 8000 * 3.6e-6 * 40 = 3071. The investment is about 900 * 0.421 + 600 *
            // 0.330 = 577, of which the rate 0.2 takes 115, and the annual cost is about 3186.
            const double heat = Q * H * 3.6e-6 * P;
            const double investment = C1 * V1 + C2 * V2 + CP * A;
            const double annual = heat + c.rate * investment;
            // Written so that the text reads back as the same double, which makes a comparison of
            // texts a comparison of bits.
            rows.push_back({texts[i], common::roundTripText(annual), common::roundTripText(heat),
                            common::roundTripText(investment)});
            if (!unlimitedAnnual || annual < *unlimitedAnnual) {
                unlimitedAnnual = annual;
                unlimitedBest = std::stod(texts[i]);
            }
            // q_area is no result field of the calculation but the loss divided by the outer
            // surface; other limits read a written field. Without a limit the value is not used.
            const double value = field == "q_area" ? Q / A : written(o, field);
            if (!field.empty()) {
                // Added before the limit is tested, so a point beyond the limit still shows its
                // figure in the curve. The negated comparison below also turns away NaN.
                rows.back().push_back(common::roundTripText(value));
                if (!(value <= limit))
                    continue;
            }
            // Strictly less, so the first of several equal costs stays, which is the thinnest on a
            // rising grid.
            if (!best || annual < bestAnnual) {
                best = i;
                bestAnnual = annual;
                bestHeat = heat;
                bestInvestment = investment;
            }
        }
        // Guards the dereferences below, and keeps a case whose limit nothing meets from passing
        // unnoticed.
        ASSERT_TRUE(best);

        Args args = withPipe({"size", c.calculation == CalculationKind::CoolingPipe ? "cooling" : "equal", c.layer,
                              "economic", "--step", "0.01", "--max", "0.3", "--curve", scratch.path("c.csv")},
                             in);
        // Index 4 is the place right after "economic", the one place where a limit is recognised.
        if (*c.limit)
            args.insert(args.begin() + 4, c.limit);
        args.insert(args.end(), c.costs.begin(), c.costs.end());
        const ToolRun run = runTool(kTool, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        FieldTexts atAnswer = in;
        *inputText(atAnswer, c.layer) = texts[*best];
        EXPECT_EQ(run.out, std::string(c.layer) + "=" + texts[*best] + "\n" +
                               cli::outcomeLines(runFields(c.calculation, atAnswer)) +
                               "economic.annual_cost=" + common::roundTripText(bestAnnual) + "\n" +
                               "economic.heat_cost=" + common::roundTripText(bestHeat) + "\n" +
                               "economic.investment=" + common::roundTripText(bestInvestment) + "\n" +
                               "economic.rate=" + common::roundTripText(c.rate) + "\n");
        // The limit only ever thickens the answer.
        EXPECT_GE(std::stod(texts[*best]), unlimitedBest);

        // The curve reads back: a header, then the grid with the same figures.
        const auto csv = common::csv::parse(readFile(scratch.path("c.csv")));
        ASSERT_TRUE(csv.ok());
        std::vector<std::string> header{c.layer, "annual_cost", "heat_cost", "investment"};
        if (!field.empty())
            header.push_back(field);
        ASSERT_EQ(csv->size(), rows.size() + 1);
        EXPECT_EQ((*csv)[0].fields, header);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            std::vector<std::string> expected = rows[i];
            // Pads the row of a stopped point, which has four fields, to five when the limit adds
            // a column. Other rows already have the full width.
            expected.resize(header.size());
            EXPECT_EQ((*csv)[i + 1].fields, expected) << i;
        }
    }
}

TEST(BatchProgram, EconomicCostsAreCheckedByName)
{
    const FieldTexts in = realisticPipe();
    // A complete and valid set. The changes are appended after it, and the last text of a name
    // counts, so a case needs to name only what it spoils.
    const Args costs{"cost.heat=40", "cost.hours=8000", "cost.inner=900", "cost.outer=600", "cost.rate=0.2"};
    struct Case {
        const char* name;
        const char* criterion;  // the word after the layer
        Args change;            // after the costs
        const char* named;      // in the message on standard error
    };
    // An emptied cost counts as missing. In the case with years, emptying cost.rate leaves
    // interest and years as the source of the rate, so the message has to name the missing
    // cost.interest. The last case changes no cost at all: a full set is itself refused when the
    // sizing is not economic.
    const Case cases[] = {
        {"missing", "economic", {"cost.heat="}, "cost.heat"},
        {"no number", "economic", {"cost.hours=8千"}, "cost.hours"},
        {"negative", "economic", {"cost.outer=-600"}, "cost.outer"},
        {"negative cover", "economic", {"cost.cover=-1"}, "cost.cover"},
        {"years without interest", "economic", {"cost.rate=", "cost.years=10"}, "cost.interest"},
        {"cost without economic", "txtt03<=40", {}, "cost.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = withPipe({"size", "equal", "txtb2", c.criterion}, in);
        args.insert(args.end(), costs.begin(), costs.end());
        args.insert(args.end(), c.change.begin(), c.change.end());
        const ToolRun run = runTool(kTool, args);
        expectUsageError(run, "tolvane1-calc");
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
    // Nothing meets the limit: no-thickness, as a limit sizing says it.
    Args none = withPipe({"size", "equal", "txtb2", "economic", "txtt03<=1", "--step", "0.05"}, in);
    // The costs go to the end, which leaves the limit in its place directly after "economic".
    none.insert(none.end(), costs.begin(), costs.end());
    const ToolRun nothing = runTool(kTool, none);
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_EQ(nothing.out.rfind("error=no-thickness: ", 0), 0u) << nothing.out;
}

// cost.* lines of a case file, overridden by later arguments.
TEST(BatchProgram, EconomicCostsFromTheCaseFile)
{
    ScratchDir scratch;
    CostTexts costs;
    costs.heat = "40";
    costs.hours = "8000";
    costs.inner = "900";
    costs.outer = "600";
    costs.rate = "0.2";
    {
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the tool reads it. Binary mode keeps the line ends as writeCase made them.
        std::ofstream(scratch.path("e.t1case"), std::ios::binary)
            << writeCase(Case{realisticPipe(), {}, costs}).value();
    }
    const Args sized{"size", "equal", "txtb2", "economic", "--step", "0.01", "--case", scratch.path("e.t1case")};
    const ToolRun fromFile = runTool(kTool, sized);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_NE(fromFile.out.find("economic.rate=0.2\n"), std::string::npos) << fromFile.out;
    Args later = sized;
    // Placed after --case, so this rate replaces the one from the file while the other costs stay.
    later.push_back("cost.rate=0.25");
    EXPECT_NE(runTool(kTool, later).out.find("economic.rate=0.25\n"), std::string::npos);
}

TEST(BatchProgram, CaseFileUnderLaterSettingsAndRecords)
{
    ScratchDir scratch;
    FieldTexts in = realisticPipe();
    {
        std::ofstream(scratch.path("a.t1case"), std::ios::binary) << writeCase(Case{in, {}}).value();
    }
    FieldTexts shorter = in;
    shorter.txtL1 = "5";
    const ToolRun run =
        runTool(kTool, {"cooling", "--case", scratch.path("a.t1case"), "txtL1=5", "--record", scratch.path("r.html")});
    // The length given after --case wins over the 10.3 of the file; the other inputs come from the
    // file.
    EXPECT_EQ(run.out, cli::outcomeLines(runFields(CalculationKind::CoolingPipe, shorter)));
    EXPECT_EQ(run.exitCode, 0);
    const std::string html = readFile(scratch.path("r.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<td>txtt_out</td><td class=\"num\">"), std::string::npos);

    // A record of a stopped run and of a sizing.
    const ToolRun stopped = runTool(kTool, withPipe({"equal", "--record", scratch.path("s.html")}, [&] {
                                        FieldTexts z = in;
                                        z.txtL1 = "0";
                                        return z;
                                    }()));
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(readFile(scratch.path("s.html")).find("计算中途停止：计算中出现无效的运算：单位管长散热损失 Q/L"),
              std::string::npos);
    const ToolRun sized = runTool(
        kTool,
        withPipe({"size", "equal", "txtb2", "txtt03<=40", "--step", "0.01", "--record", scratch.path("z.html")}, in));
    EXPECT_NE(readFile(scratch.path("z.html")).find("外保温层厚度 = "), std::string::npos);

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

    // In command-line order: the case file overrides what came before it.
    const ToolRun before = runTool(kTool, {"cooling", "txtL1=5", "--case", scratch.path("a.t1case")});
    // The file holds the full set of inputs, so its length of 10.3 replaces the 5 given before it.
    EXPECT_EQ(before.out, cli::outcomeLines(runFields(CalculationKind::CoolingPipe, in)));
}

// --max-seconds stops what runs longer, through the cooling calculation's progress:
// the single case, each case of a sweep (which goes on with the next), the sizing.
TEST(BatchProgram, BudgetStopsLongWork)
{
    const FieldTexts in = realisticPipe();
    FieldTexts endless = in;
    endless.txtL1 = "1e9";  // two thousand million segments: about an hour
    struct Case {
        const char* name;
        Args args;
        std::string input;
        std::string expected;  // a line of the output
    };
    const std::string budget = "budget: the case ran longer than 0.2 s";
    const std::vector<Case> cases = {
        {"one case", withPipe({"cooling", "--max-seconds", "0.2"}, endless), "",
         "error=" + budget + " (stopped after "},
        {"sweep",
         [&] {
             Args args = withPipe({"--csv", "--jobs", "2", "--max-seconds=0.2"}, in);
             // The length is a column of this sweep, and an input that is both a column and a
             // fixed setting is refused before any case runs, so it has to leave the arguments.
             std::erase(args, "txtL1=" + in.txtL1);
             return args;
         }(),
         "mode,txtL1\ncooling,1e9\nequal,100\n", "," + budget + " (stopped after "},
        {"sizing", withPipe({"size", "cooling", "txtb2", "txtt03<=50", "--max-seconds", "0.2"}, endless), "",
         "error=budget: the sizing ran longer than 0.2 s\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the budget the run would take an hour (and meet the test's time-out).
        const ToolRun run = runTool(kTool, c.args, c.input);
        // A spent budget counts as a stopped calculation, status 1, and its line is on standard
        // output with the results.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
    // The sweep went on past the stopped case.
    const ToolRun sweep = runTool(kTool, cases[1].args, cases[1].input);
    // The row begins with the two input columns and goes on with the first fixed input, Txttin at
    // 300. It shows that the budget is held per case and that a stop does not end the sweep.
    EXPECT_NE(sweep.out.find("\nequal,100,300,"), std::string::npos) << sweep.out;
    // The whole text must be a positive finite number: "1e" and "2.5.1" begin like numbers but do
    // not end as such, and an empty text is refused as well.
    for (const char* bad : {"0", "-1", "1e", "", "2.5.1", "nan"})
        expectUsageError(runTool(kTool, {"cooling", "--max-seconds", bad}), "tolvane1-calc");
    // A stopped case replaces none of its files with a partial one, and says so.
    ScratchDir scratch;
    const std::string profilePath = scratch.path("p.csv"), recordPath = scratch.path("r.html");
    // Gives both files known contents, so that a replaced or truncated file would show below.
    std::ofstream(profilePath) << "old";
    std::ofstream(recordPath) << "old";
    const ToolRun stopped = runTool(
        kTool,
        withPipe({"cooling", "--max-seconds", "0.2", "--profile", profilePath, "--record", recordPath}, endless));
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    // The exact message: both paths are named in one sentence, profile first, and it goes to
    // standard error, apart from the results.
    EXPECT_EQ(stopped.err, "tolvane1-calc: --max-seconds stopped the calculation: \"" + profilePath + "\" and \"" +
                               recordPath + "\" not written (an earlier file stays as it was)\n");
    EXPECT_EQ(readFile(profilePath), "old");
    EXPECT_EQ(readFile(recordPath), "old");
    // A budget in the form the tool prints it reads back.
    const ToolRun tiny = runTool(kTool, withPipe({"cooling", "--max-seconds", "1e-06"}, endless));
    EXPECT_EQ(tiny.exitCode, 1) << tiny.err;
    // The budget is printed as 1e-06, the very text that was passed in, so a figure copied from
    // the message can be given back to the tool.
    EXPECT_NE(tiny.out.find("error=budget: the case ran longer than 1e-06 s"), std::string::npos) << tiny.out;
}

}  // namespace

// The everyday pipe calculation's short ways through JSON: its body read from the
// parser's events and its reply written straight out must agree with the JSON
// library's tree, including where they hand over to it.
#include <gtest/gtest.h>

#include "api.h"

namespace server {
namespace {

TEST(ReplyText, PipeOutcomeIsTheLibrarysJson)
{
    const tolvane1::Fault fault{tolvane1::FaultKind::DivisionByZero, "", "计算中出现除数为零", "管道的长度为 0"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> writes;
        std::optional<tolvane1::Fault> fault;
    } cases[] = {
        {"plain writes", {{"txtQ1", "25881.6"}, {"txtt1", ""}}, std::nullopt},
        {"no writes, a fault", {}, fault},
        {"escapes", {{"a\"b\\c", "\b\f\n\r\t\x01\x1f\x7f/"}}, std::nullopt},
        {"four-byte UTF-8", {{"𝜆", "保温 ℃"}}, std::nullopt},
        // No UTF-8: the library's replacement characters.
        {"a stray byte", {{"txtQ1", "\xff"}}, std::nullopt},
        {"a surrogate", {{"txtQ1", "\xed\xa0\x80"}}, std::nullopt},
        {"an overlong form", {{"txtQ1", "\xc0\xaf"}}, std::nullopt},
        {"a cut sequence", {{"txtQ1", "\xe4\xb8"}}, fault},
    };
    for (const Case& c : cases) {
        tolvane1::Outcome o;
        for (const auto& [field, text] : c.writes)
            o.writes.push_back({field, text});
        o.fault = c.fault;
        EXPECT_EQ(pipeOutcomeText(o), dump(pipeOutcomeJson(o))) << c.what;
    }
}

TEST(ReplyText, EverydayBodyOrTheWholeDecoding)
{
    using Inputs = std::vector<tolvane1::FieldSetting>;
    // Read from the events.
    EXPECT_EQ(everydayPipeInputs(R"({"inputs":{"txtL1":"100","Combo1":"\u4fdd\u6e29"}})"),
              (Inputs{{"txtL1", "100"}, {"Combo1", "保温"}}));
    EXPECT_EQ(everydayPipeInputs(" { } "), Inputs{});
    // Any other shape goes to the whole decoding, which gives its answer or refusal.
    const struct {
        const char* body;
        const char* code;  // nullptr: accepted
    } others[] = {
        {R"({"inputs":{"txtL1":"1","txtL1":"2"}})", nullptr},  // the last text wins, at the first place
        {R"({"inputs":{"txtL1":"1"},"inputs":{}})", nullptr},
        {R"({"inputs":{"txtLL":"1"}})", code::kUnknownName},
        {R"({"inputs":{"txtL1":1}})", code::kWrongType},
        {R"({"input":{}})", code::kUnknownName},
        {R"({"inputs":[]})", code::kWrongType},
        {R"(["inputs"])", code::kBadJson},
        {R"({"inputs":{"txtL1":"\xff"}})", code::kBadJson},
        {R"({"inputs":{"txtL1":"1"})", code::kBadJson},
    };
    for (const auto& o : others) {
        EXPECT_FALSE(everydayPipeInputs(o.body)) << o.body;
        const auto decoded = decodePipeCalculation(o.body, tolvane1::CalculationKind::EqualTemperature);
        ASSERT_EQ(decoded.ok(), !o.code) << o.body;
        if (o.code) {
            EXPECT_EQ(decoded.error().code, o.code) << o.body;
        }
    }
    const auto twice = decodePipeCalculation(R"({"inputs":{"txtL1":"1","txtd1":"0.2","txtL1":"2"}})",
                                             tolvane1::CalculationKind::EqualTemperature);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->inputs, (Inputs{{"txtL1", "2"}, {"txtd1", "0.2"}}));
}

}  // namespace
}  // namespace server

// The calculation server's request decoding: a JSON body or a query string into a
// core request. The first byte picks the decoder (pipe calculation, sizing, record,
// exchanger click, the two query forms, the two sweep bodies); the rest is the body,
// or for the query forms NAME=VALUE pairs split at '&'.
//
// Checked besides the sanitizers: a refusal carries a stable code and a message and
// encodes as JSON; an accepted request names only known inputs (the core entry takes
// it without complaint) and its width stays in range; an accepted sizing's grid is one
// the sizing accepts. Where the everyday pipe body is read from the parser's events,
// its inputs are those of the whole JSON document. A ninth choice encodes a pipe
// outcome whose texts are the input's lines: the reply written straight out is the
// JSON library's reply, byte for byte.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api.h"
#include "fuzz_input.h"
#include "sweep.h"

namespace {

using namespace server;

const std::set<std::string> kCodes = {code::kBadJson, code::kUnknownName, code::kWrongType, code::kBadValue,
                                      code::kMissing, code::kBadSizing,   code::kBadCsv};

void checkRefusal(const ApiError& e)
{
    fuzz::check(e.status == 400, "a decoding refusal is 400", e.code);
    fuzz::check(kCodes.count(e.code) == 1, "a stable code", e.code);
    fuzz::check(!e.message.empty(), "a refusal carries its message", e.code);
    fuzz::check(!dump(errorJson(e)).empty(), "the refusal encodes");
}

// A record's earlier calculation time is taken only as a record writes its date.
void checkComputedAt(const std::optional<std::string>& at)
{
    fuzz::check(!at || at->empty() || (at->size() == 16 && (*at)[10] == ' '),
                "an accepted computed_at is empty or YYYY-MM-DD HH:MM");
}

void checkPipe(const common::Result<PipeCall, ApiError>& decoded)
{
    if (!decoded)
        return checkRefusal(decoded.error());
    const PipeCall& call = *decoded;
    fuzz::check(tolvane1::readFields(call.inputs).ok(), "accepted inputs are known names");
    if (call.sizing)
        fuzz::check(tolvane1::sizingGrid(pipeSizingRequest(call)).ok(), "an accepted sizing has its grid");
    checkComputedAt(call.computedAt);
}

void checkExchanger(const common::Result<ExchangerCall, ApiError>& decoded)
{
    if (!decoded)
        return checkRefusal(decoded.error());
    const second::Request& r = decoded->request;
    fuzz::check(second::readFields(r.fields).ok(), "accepted fields are edit fields");
    fuzz::check(r.clientWidth >= 1 && r.clientWidth <= second::kMaxClientWidth, "a width in range");
    checkComputedAt(decoded->computedAt);
}

// The inputs of a body of the everyday shape, by the JSON library's own tree.
void checkEverydayInputs(std::string_view body)
{
    const auto read = everydayPipeInputs(body);
    if (!read)
        return;
    const Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    fuzz::check(json.is_object() && json.size() <= 1, "an everyday body is an object of one member at most");
    std::vector<tolvane1::FieldSetting> whole;
    if (json.contains("inputs"))
        for (auto it = json["inputs"].begin(); it != json["inputs"].end(); ++it)
            whole.emplace_back(it.key(), it.value().get<std::string>());
    fuzz::check(whole == *read, "everyday inputs as the whole document has them");
}

void checkOutcomeText(std::string_view lines)
{
    tolvane1::Outcome outcome;
    std::vector<std::string> texts;
    for (std::size_t start = 0; start <= lines.size();) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        texts.emplace_back(lines.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        outcome.writes.push_back({texts[i], texts[i + 1]});
    if (texts.size() % 2 == 1)
        outcome.fault = tolvane1::Fault{tolvane1::FaultKind::DivisionByZero, "", texts.back(), texts.front()};
    fuzz::check(pipeOutcomeText(outcome) == dump(pipeOutcomeJson(outcome)), "the reply as the JSON library writes it");
}

Params queryOf(std::string_view text)
{
    Params params;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        const std::size_t eq = pair.find('=');
        params.emplace_back(std::string(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1)));
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
    return params;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    using tolvane1::CalculationKind;
    if (data[0] % 9 == 8) {
        checkOutcomeText(body);
        return 0;
    }
    switch (data[0] % 9) {
    case 0:
        checkPipe(decodePipeCalculation(body, CalculationKind::CoolingPipe));
        checkEverydayInputs(body);
        break;
    case 1: checkPipe(decodePipeSizing(body)); break;
    case 2: checkPipe(decodePipeRecord(body)); break;
    case 3:
        checkExchanger(decodeExchangerClick(body));
        checkExchanger(decodeExchangerRecord(body));
        break;
    case 4: checkPipe(decodePipeQuery(queryOf(body), CalculationKind::EqualTemperature)); break;
    case 5: checkExchanger(decodeExchangerQuery(queryOf(body))); break;
    default: {
        // A sweep body is checked whole; an accepted one yields its header line.
        auto checked = Sweep::check(data[0] % 9 == 6 ? Program::Pipe : Program::Exchanger, std::string(body), {});
        if (const auto* e = std::get_if<ApiError>(&checked))
            checkRefusal(*e);
        else
            fuzz::check(!std::get<std::unique_ptr<Sweep>>(checked)->headerLine().empty(), "a header line");
        break;
    }
    }
    return 0;
}

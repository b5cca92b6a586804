#pragma once
// The calculation server's requests and replies, apart from HTTP: a JSON body or a
// query string is decoded into a core request, and a core outcome is encoded as the
// JSON or text the API answers with. Decoding runs on the connection threads (a
// malformed request is answered at once); encoding runs on the workers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/case_file.h"
#include "common/result.h"
#include "second/request.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace server {

using Json = nlohmann::ordered_json;  // members in the order written

// A request the API refuses: the HTTP status, a stable code and a Chinese message.
struct ApiError {
    int status = 400;
    std::string code;
    std::string message;
};

// The stable codes of refused requests.
namespace code {
inline constexpr const char* kBadJson = "bad-json";          // not JSON, not an object
inline constexpr const char* kUnknownName = "unknown-name";  // a member or input nobody knows
inline constexpr const char* kWrongType = "wrong-type";      // a member of the wrong JSON type
inline constexpr const char* kBadValue = "bad-value";        // a word or number out of its range
inline constexpr const char* kMissing = "missing";           // a member that must be given
inline constexpr const char* kBadSizing = "bad-sizing";      // a sizing that cannot run
inline constexpr const char* kBadCsv = "bad-csv";            // a sweep body the header rules refuse
inline constexpr const char* kNotAResult = "not-a-result";   // a text route asked for an input field
inline constexpr const char* kUnauthorized = "unauthorized";
inline constexpr const char* kTooLarge = "too-large";
inline constexpr const char* kNotFound = "not-found";
inline constexpr const char* kBusy = "busy";
inline constexpr const char* kTimeout = "timeout";
inline constexpr const char* kBadRequest = "bad-request";  // refused by the HTTP layer
inline constexpr const char* kInternal = "internal";
}  // namespace code

Json errorJson(const ApiError& error);

// Query parameters in the order given (a name given again overrides).
using Params = std::vector<std::pair<std::string, std::string>>;

// ---- the pipe calculator ----

struct PipeSizing {
    std::string layer;
    std::string criterion;  // the field name; empty for an economic sizing without limit
    double limit = 0;
    std::optional<tolvane1::CostTexts> economic;  // "criterion": "economic" with "cost"
    std::string step = "0.001";
    std::string max = "0.5";
};

struct PipeCall {
    tolvane1::CalculationKind kind = tolvane1::CalculationKind::CoolingPipe;
    std::vector<tolvane1::FieldSetting> inputs;
    std::optional<PipeSizing> sizing;             // a sizing, or a record of one
    std::string field;                            // the one field asked for (text endpoints)
    common::casefile::RecordFields recordFields;  // a record's title block
    // A record of an earlier calculation: the local time it was made, "2026-12-16
    // 14:05" (empty when not known); the record then says the inputs changed since.
    std::optional<std::string> computedAt;
};

// {"inputs": {...}} for equal, cooling and profile (the kind is the route's).
common::Result<PipeCall, ApiError> decodePipeCalculation(std::string_view body, tolvane1::CalculationKind kind);
// {"inputs", "calculation", "layer", "criterion", "step", "max"}; with "criterion":
// "economic" also {"cost": {"heat": TEXT, …}, "limit": "FIELD<=LIMIT"} (limit optional).
common::Result<PipeCall, ApiError> decodePipeSizing(std::string_view body);
// {"calculation", "inputs"} and, for the record of a sizing, the sizing's members;
// "record": {"project", "designer", "checker"}, the title block, each optional;
// "computed_at": "YYYY-MM-DD HH:MM" or "" (optional), the record of an earlier calculation.
common::Result<PipeCall, ApiError> decodePipeRecord(std::string_view body);
// NAME=TEXT inputs and field=RESULT.
common::Result<PipeCall, ApiError> decodePipeQuery(const Params& params, tolvane1::CalculationKind kind);

tolvane1::FieldTexts pipeInputs(const PipeCall& call);  // the names were checked in decoding
tolvane1::SizingRequest pipeSizingRequest(const PipeCall& call);

// An economic sizing's members of the size reply: "economic" {"annual_cost",
// "heat_cost", "investment", "rate"} at the answer (null without one) and
// "cost_curve" [[THICKNESS, ANNUAL, HEAT, INVESTMENT], …] over the grid (nulls for a
// point whose calculation stopped). Nothing for a limit sizing.
void addEconomicJson(Json& reply, const tolvane1::SizingRequest& request, const tolvane1::SizingResult& result);

// {"writes": [[NAME, TEXT], …], "error": null | {"kind", "message"}}
Json pipeOutcomeJson(const tolvane1::Outcome& outcome);
// The same reply as dump(pipeOutcomeJson(outcome)), written straight out: the reply of
// the plain calculations, where building the JSON tree would cost half as much again
// as the equal-temperature calculation itself.
std::string pipeOutcomeText(const tolvane1::Outcome& outcome);

// The inputs of a body of the everyday shape {"inputs": {"NAME": "TEXT", …}} (no other
// member, every name a known input given once), read from the parser's events without
// building the tree; nothing for a body of any other shape, which is then decoded whole
// (and refused there, if it must be). Where it answers, the inputs are those the whole
// decoding gives.
std::optional<std::vector<tolvane1::FieldSetting>> everydayPipeInputs(std::string_view body);
// The text of `field` as last written; nothing when the calculation wrote none.
std::optional<std::string> writtenText(const tolvane1::Outcome& outcome, std::string_view field);
// Why a calculation that ran left `field` without a text (unwritten or empty): the
// fault's line, or "not-written: …" for a result this calculation does not give.
std::string unwrittenReason(const tolvane1::Outcome& outcome, tolvane1::CalculationKind kind, std::string_view field);
// "KIND: MESSAGE" on one line, as the batch tool prints it after "error=".
std::string faultLine(const tolvane1::Fault& fault);
// The message part of faultLine.
std::string faultMessageLine(const tolvane1::Fault& fault);

// ---- the exchanger designer ----

struct ExchangerCall {
    second::Request request;
    std::string field;                            // text endpoint: the edit field asked for
    common::casefile::RecordFields recordFields;  // a record's title block
    std::optional<std::string> computedAt;        // as PipeCall's
};

// {"inputs": {"1001": "80", …}, "mode", "arrangement", "width"}
common::Result<ExchangerCall, ApiError> decodeExchangerClick(std::string_view body);
// The click's members, "record": {"project", "designer", "checker"}, the title block,
// and "computed_at" as for decodePipeRecord.
common::Result<ExchangerCall, ApiError> decodeExchangerRecord(std::string_view body);
// 1001=80&…&mode=设计&arrangement=1016&width=726&field=1024. A field the mode reads
// (second::fieldsRead) is an input, refused with not-a-result.
common::Result<ExchangerCall, ApiError> decodeExchangerQuery(const Params& params);

// {"writes", "warning", "drawing", "runners_up"}
Json exchangerOutcomeJson(const second::Outcome& outcome);
// "draw rect 476 0 726 250", as the batch tool prints a drawing call.
std::string primitiveLine(const second::DrawPrimitive& p);
std::optional<std::string> writtenText(const second::Outcome& outcome, int field);
// Why a click left `field` without a text (unwritten or cleared), on one line: "no-mode: …" when no mode item
// was selected, "no-solution: MESSAGE" with the cause the inputs show, or
// "not-written: …" for a field the mode does not give.
std::string unwrittenReason(const second::Outcome& outcome, int field);

// A JSON text of the API: UTF-8 as it is, invalid bytes replaced.
std::string dump(const Json& json);

}  // namespace server

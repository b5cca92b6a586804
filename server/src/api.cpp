/*
 * Turns request bodies and query parameters into typed calls for the pipe and exchanger
 * calculations, and their outcomes into JSON or single lines of text. A body is parsed into an
 * object, its members are fetched by name, and whatever was not asked for is then refused, so that
 * last check has to follow every lookup. Refusals travel back as ApiError values, handed up by
 * TRY_ASSIGN. Plain pipe calculations first try a streaming parse and fall back to the full one.
 * Pipe outcomes are written by two routines that have to agree on the reply's form.
 */
#include "api.h"

#include <charconv>
#include <cmath>

#include "second/calculation.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "tolvane1/fields.h"
#include "tolvane1/number_text.h"

namespace server {
namespace {

// Bodies nest no deeper than this; deeper ones are refused before they are built.
constexpr std::size_t kMaxJsonDepth = 16;

ApiError badRequest(const char* code, std::string message) { return ApiError{400, code, std::move(message)}; }

// Returns the parsed body only if its root is an object. Syntax errors come back as an error value
// and not as an exception.
common::Result<Json, ApiError> parseObject(std::string_view body)
{
    bool tooDeep = false;
    // The flag stays set once a value lies too deep, and from then on each event is answered with
    // false, so the parser keeps nothing more of the body.
    Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        if (static_cast<std::size_t>(depth) > kMaxJsonDepth)
            tooDeep = true;
        return !tooDeep;
    };
    // The last argument turns exceptions off; a syntax error then yields a discarded value.
    Json json = Json::parse(body.begin(), body.end(), limitDepth, false);
    // Tested before the other two, because refusing events also leaves a discarded or incomplete
    // value, which would be reported as bad JSON or as no object.
    if (tooDeep)
        return badRequest(code::kBadJson, "请求正文嵌套过深");
    if (json.is_discarded())
        return badRequest(code::kBadJson, "请求正文不是有效的 JSON（UTF-8）");
    if (!json.is_object())
        return badRequest(code::kBadJson, "请求正文应为 JSON 对象");
    return json;
}

// The members of a request object, each looked at once; what is left over is unknown.
class Members {
public:
    // Keeps a reference, so the Json has to outlive this object. The decoders declare it just
    // before.
    explicit Members(const Json& object) : object_(object) {}

    // Notes the name even when the member is absent, and returns a pointer into the object, or
    // nullptr. A member given as JSON null is present, so it yields a pointer and not nullptr.
    const Json* find(const char* name)
    {
        seen_.emplace_back(name);
        const auto it = object_.find(name);
        return it == object_.end() ? nullptr : &*it;
    }

    // A string member; nothing when absent, an error when of another type.
    common::Result<std::optional<std::string>, ApiError> text(const char* name)
    {
        const Json* j = find(name);
        if (!j)
            return std::optional<std::string>();
        // JSON null ends here as a wrong type; only leaving the member out counts as absent.
        if (!j->is_string())
            return badRequest(code::kWrongType, std::string("成员 ") + name + " 应为字符串");
        return std::optional<std::string>(j->get<std::string>());
    }

    // Names the first member that nobody looked up. Call it after the last lookup, or members
    // still to be read would be refused. A member looked up only under some condition, such as
    // "record", is unknown wherever that condition doesn't hold.
    std::optional<ApiError> unknown() const
    {
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (std::find(seen_.begin(), seen_.end(), it.key()) == seen_.end())
                return badRequest(code::kUnknownName, "未知的成员：" + it.key());
        return std::nullopt;
    }

private:
    const Json& object_;
    // The names asked for, found or not. A repeated name does no harm, as the list is only
    // searched.
    std::vector<std::string> seen_;
};

// {"NAME": "TEXT", …} in the object's order, each name checked by `known`.
template <class Known>
common::Result<std::vector<std::pair<std::string, std::string>>, ApiError> inputsOf(Members& members, Known known)
{
    std::vector<std::pair<std::string, std::string>> inputs;
    // Leaving "inputs" out is allowed and gives an empty list.
    const Json* j = members.find("inputs");
    if (!j)
        return inputs;
    if (!j->is_object())
        return badRequest(code::kWrongType, "成员 inputs 应为对象（名称 → 文本）");
    for (auto it = j->begin(); it != j->end(); ++it) {
        // The name is judged before the type of its value, so an unknown name holding a number is
        // reported as unknown.
        if (!known(it.key()))
            return badRequest(code::kUnknownName, "未知的输入名称：" + it.key());
        if (!it.value().is_string())
            return badRequest(code::kWrongType, "输入 " + it.key() + " 的值应为字符串");
        inputs.emplace_back(it.key(), it.value().get<std::string>());
    }
    return inputs;
}

bool pipeInputName(const std::string& name) { return tolvane1::findInputField(name) != nullptr; }
bool exchangerInputName(const std::string& name) { return second::editFieldNumber(name).has_value(); }

// Evaluates `expr` once and either moves its value into `target` or returns its error from the
// enclosing function, whose return type must therefore accept an ApiError. The do/while makes it
// one statement, so it can stand under an if without braces.
#define TRY_ASSIGN(target, expr)              \
    do {                                      \
        auto tried_ = (expr);                 \
        if (!tried_)                          \
            return std::move(tried_).error(); \
        target = std::move(tried_).value();   \
    } while (0)

common::Result<tolvane1::CalculationKind, ApiError> calculationOf(const std::optional<std::string>& word)
{
    // An absent word and a wrong one get different codes, so a client can tell them apart.
    if (!word)
        return badRequest(code::kMissing, "缺少成员：calculation（equal 或 cooling）");
    const auto kind = tolvane1::calculationFromName(*word);
    if (!kind)
        return badRequest(code::kBadValue, "calculation 应为 equal 或 cooling，而不是 " + *word);
    return *kind;
}

// "FIELD<=LIMIT" read into the sizing.
std::optional<ApiError> readCriterion(const std::string& criterion, PipeSizing& sizing)
{
    // Splits at the first "<=". For "txtt03<=50" that is position 6: the field is txtt03 and the
    // limit is read from position 8. Only the limit is judged here; the field is left to
    // sizingRefusal. On an error the sizing may already hold the field, so callers return at once.
    const std::size_t le = criterion.find("<=");
    if (le == std::string::npos)
        return badRequest(code::kBadSizing, "判据 " + criterion + " 不是 字段<=限值 的形式");
    sizing.criterion = criterion.substr(0, le);
    const auto limit = tolvane1::readDoubleText(std::string_view(criterion).substr(le + 2));
    if (!limit)
        return badRequest(code::kBadSizing, "判据 " + criterion + " 的限值不是数");
    sizing.limit = *limit;
    return std::nullopt;
}

// {"heat": "40", …}: the cost.* texts without their prefix.
common::Result<tolvane1::CostTexts, ApiError> costsOf(const Json& j)
{
    if (!j.is_object())
        return badRequest(code::kWrongType, "成员 cost 应为对象（名称 → 文本）");
    tolvane1::CostTexts costs;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Points into `costs`, so the text written through it below lands in the result directly.
        // The member "heat" is looked up as "cost.heat".
        std::string* text = tolvane1::costField(costs, "cost." + it.key());
        if (!text)
            return badRequest(code::kUnknownName, "未知的费用名称：" + it.key());
        if (!it.value().is_string())
            return badRequest(code::kWrongType, "费用 " + it.key() + " 的值应为字符串");
        *text = it.value().get<std::string>();
    }
    return costs;
}

// "record": {"project", "designer", "checker"}, a record's title block; each member
// optional, none when "record" is not given.
common::Result<common::casefile::RecordFields, ApiError> recordFieldsOf(Members& members)
{
    common::casefile::RecordFields fields;
    const Json* j = members.find("record");
    if (!j)
        return fields;
    if (!j->is_object())
        return badRequest(code::kWrongType, "成员 record 应为对象（project、designer、checker）");
    // The nested object gets its own list of names, since the outer one sees "record" as a single
    // member and can't tell what is unknown inside it.
    Members inner(*j);
    for (const char* name : {"project", "designer", "checker"}) {
        std::optional<std::string> text;
        TRY_ASSIGN(text, inner.text(name));
        // The limit counts characters, not bytes; a Chinese character takes several bytes in
        // UTF-8.
        if (text && common::casefile::characterCount(*text) > common::casefile::kRecordFieldMaxCharacters)
            return badRequest(code::kBadValue, std::string("成员 record.") + name + " 最多 " +
                                                   std::to_string(common::casefile::kRecordFieldMaxCharacters) +
                                                   " 个字符");
        // The pointer is used unchecked because the names come from the fixed list in the loop. A
        // name added there has to be one recordField knows as well.
        if (text)
            *common::casefile::recordField(fields, std::string("record.") + name) = std::move(*text);
    }
    if (auto e = inner.unknown())
        return *e;
    return fields;
}

// "computed_at": the local time of the earlier calculation a record is of, as a
// record writes its date ("2026-12-16 14:05"), or "" when it is not known.
common::Result<std::optional<std::string>, ApiError> computedAtOf(Members& members)
{
    std::optional<std::string> text;
    TRY_ASSIGN(text, members.text("computed_at"));
    // Three results are kept apart: no value when the member is absent, an empty text when the
    // time is not known, and otherwise a text of the right shape.
    if (!text || text->empty())
        return text;
    static constexpr std::string_view kShape = "0000-00-00 00:00";
    // The lengths are compared first, which keeps the index below within the text.
    bool shaped = text->size() == kShape.size();
    // A 0 in the pattern stands for any digit, and every other character has to match itself. This
    // is a test of shape and not of the calendar.
    for (std::size_t i = 0; shaped && i < kShape.size(); ++i)
        shaped = kShape[i] == '0' ? (*text)[i] >= '0' && (*text)[i] <= '9' : (*text)[i] == kShape[i];
    if (!shaped)
        return badRequest(code::kBadValue, "成员 computed_at 应为“YYYY-MM-DD HH:MM”形式的时间或空文本");
    return text;
}

// The sizing members; nothing when none of them is given and `required` is false.
common::Result<std::optional<PipeSizing>, ApiError> sizingOf(Members& members, bool required)
{
    // All six members are looked up before anything is decided, so each counts as asked for
    // whichever branch is taken below.
    std::optional<std::string> layer, criterion, step, max, limit;
    TRY_ASSIGN(layer, members.text("layer"));
    TRY_ASSIGN(criterion, members.text("criterion"));
    TRY_ASSIGN(step, members.text("step"));
    TRY_ASSIGN(max, members.text("max"));
    TRY_ASSIGN(limit, members.text("limit"));
    const Json* cost = members.find("cost");
    // One sizing member is enough to ask for a sizing. A record that gives only "step" is
    // therefore refused for its missing layer and not taken as a record without sizing.
    if (!required && !layer && !criterion && !step && !max && !limit && !cost)
        return std::optional<PipeSizing>();
    if (!layer)
        return badRequest(code::kMissing, "缺少成员：layer（txtb1 或 txtb2）");
    if (!criterion)
        return badRequest(code::kMissing, "缺少成员：criterion（如 txtt03<=50）");
    PipeSizing sizing;
    sizing.layer = *layer;
    // The word economic takes the place of a FIELD<=LIMIT criterion. It needs the costs, and
    // "limit" may then add a condition in that same form, which fills the criterion and its limit.
    if (*criterion == "economic") {
        if (!cost)
            return badRequest(code::kMissing, "缺少成员：cost（经济厚度的费用）");
        TRY_ASSIGN(sizing.economic, costsOf(*cost));
        if (limit)
            if (auto e = readCriterion(*limit, sizing))
                return *e;
    } else {
        // With an ordinary criterion these two members would have no effect, so they are refused
        // instead of being dropped silently.
        if (cost || limit)
            return badRequest(code::kBadSizing, "成员 cost 与 limit 只用于 criterion 为 economic 的反算");
        if (auto e = readCriterion(*criterion, sizing))
            return *e;
    }
    // A step or max that isn't given keeps the default of PipeSizing.
    if (step)
        sizing.step = *step;
    if (max)
        sizing.max = *max;
    return std::optional<PipeSizing>(std::move(sizing));
}

// The layer, the criterion and the grid, checked as the sizing itself checks them.
std::optional<ApiError> sizingRefusal(const PipeCall& call)
{
    // The grid is built only for its error; the grid itself is dropped. The call's inputs and
    // calculation have to be filled in by now, as they go into the request too.
    const auto grid = tolvane1::sizingGrid(pipeSizingRequest(call));
    if (!grid)
        return badRequest(code::kBadSizing, grid.error().message);
    return std::nullopt;
}

}  // namespace

// Inner lists of two elements that start with a string become members of an object, so this gives
// {"error": {"code": …, "message": …}}.
Json errorJson(const ApiError& error) { return Json{{"error", {{"code", error.code}, {"message", error.message}}}}; }

namespace {

// Follows the parser's events while they keep to the everyday shape; any other event
// ends the parse, which then counts as "not of that shape".
class EverydayInputs : public nlohmann::json_sax<Json> {
public:
    // The pairs in the order of the body, moved out by everydayPipeInputs once the parse has
    // succeeded.
    std::vector<tolvane1::FieldSetting> inputs;

    bool start_object(std::size_t) override
    {
        // Accepts the outer object, and a second one only after the key "inputs". An object any
        // deeper ends the parse.
        if (depth_ == 0 || (depth_ == 1 && inInputs_)) {
            ++depth_;
            return true;
        }
        return false;
    }
    bool end_object() override
    {
        // The parser reports an end only for an object it has started, so the depth can't fall
        // below zero.
        --depth_;
        return true;
    }
    bool key(string_t& name) override
    {
        if (depth_ == 1) {
            // "inputs", once, and nothing else.
            if (name != "inputs" || inputsSeen_)
                return false;
            inputsSeen_ = inInputs_ = true;
            return true;
        }
        // An unknown name is no error at this point. It ends the quick parse, and the full parse
        // then words the refusal.
        if (!pipeInputName(name))
            return false;
        // A name given twice also goes to the full parse, so that parse alone decides what a
        // repeat means.
        for (const tolvane1::FieldSetting& given : inputs)
            if (given.first == name)
                return false;
        // The text stays empty until the string event that follows. Until then `inputs` is one
        // longer than `valueGiven_`.
        inputs.emplace_back(std::move(name), std::string());
        return true;
    }
    bool string(string_t& text) override
    {
        // A string counts only inside the inner object and directly after a key. The depth test
        // turns away {"inputs": "x"}, where the depth is still 1.
        if (depth_ != 2 || inputs.empty() || valueGiven_ == inputs.size())
            return false;
        inputs.back().second = std::move(text);
        valueGiven_ = inputs.size();
        return true;
    }
    // Any other kind of value ends the quick parse, and so does a syntax error. None is reported
    // from here; the full parse finds it again and builds the message.
    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_array(std::size_t) override { return false; }
    bool end_array() override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The number of objects open: 1 in the outer object, 2 within "inputs".
    std::size_t depth_ = 0;
    bool inputsSeen_ = false, inInputs_ = false;
    std::size_t valueGiven_ = 0;  // how many of the inputs have their text
};

}  // namespace

// An empty result means "not of this shape" and not "wrong", so the caller has to parse the body
// in full. With a known NAME, {"inputs": {"NAME": "1"}} is taken here, while a bare 1 as its value
// is not. An empty object is taken and gives no inputs.
std::optional<std::vector<tolvane1::FieldSetting>> everydayPipeInputs(std::string_view body)
{
    EverydayInputs events;
    if (!Json::sax_parse(body.begin(), body.end(), &events))
        return std::nullopt;
    return std::move(events.inputs);
}

common::Result<PipeCall, ApiError> decodePipeCalculation(std::string_view body, tolvane1::CalculationKind kind)
{
    // The quick way covers the usual body without building a Json tree. It must give the same call
    // as the full parse below, which also produces every refusal.
    if (auto inputs = everydayPipeInputs(body)) {
        PipeCall call;
        call.kind = kind;
        call.inputs = std::move(*inputs);
        return call;
    }
    Json json;
    TRY_ASSIGN(json, parseObject(body));
    Members members(json);
    PipeCall call;
    call.kind = kind;
    TRY_ASSIGN(call.inputs, inputsOf(members, pipeInputName));
    if (auto e = members.unknown())
        return *e;
    return call;
}

namespace {

// A sizing request, or (sizing members optional) a record request: the inputs, the
// calculation and, where given, the sizing.
common::Result<PipeCall, ApiError> decodePipeWithSizing(std::string_view body, bool sizingRequired)
{
    // Must stay alive for the whole function, as `members` refers to it.
    Json json;
    TRY_ASSIGN(json, parseObject(body));
    Members members(json);
    PipeCall call;
    TRY_ASSIGN(call.inputs, inputsOf(members, pipeInputName));
    std::optional<std::string> calculation;
    TRY_ASSIGN(calculation, members.text("calculation"));
    TRY_ASSIGN(call.kind, calculationOf(calculation));
    TRY_ASSIGN(call.sizing, sizingOf(members, sizingRequired));
    // In a sizing request these members are not looked up, so the check below refuses "record" and
    // "computed_at" there as unknown.
    if (!sizingRequired) {  // a record
        TRY_ASSIGN(call.recordFields, recordFieldsOf(members));
        TRY_ASSIGN(call.computedAt, computedAtOf(members));
    }
    if (auto e = members.unknown())
        return *e;
    // Comes last because the check needs the inputs and the calculation, and so that an unknown
    // member is reported ahead of a sizing that can't be run.
    if (call.sizing)
        if (auto e = sizingRefusal(call))
            return *e;
    return call;
}

}  // namespace

common::Result<PipeCall, ApiError> decodePipeSizing(std::string_view body) { return decodePipeWithSizing(body, true); }

common::Result<PipeCall, ApiError> decodePipeRecord(std::string_view body) { return decodePipeWithSizing(body, false); }

// Reads the parameters in their given order and stops at the first bad one. "field" names the
// result asked for, and the last one given counts; every other parameter has to be an input.
common::Result<PipeCall, ApiError> decodePipeQuery(const Params& params, tolvane1::CalculationKind kind)
{
    PipeCall call;
    call.kind = kind;
    bool fieldGiven = false;
    for (const auto& [name, value] : params) {
        if (name == "field") {
            // Tested before the result names, so asking for an input gets its own code and a
            // message that says why.
            if (pipeInputName(value))
                return badRequest(code::kNotAResult, value + " 是输入字段，不是结果；field 应为结果字段名，如 txtQ1");
            if (!tolvane1::findResultField(value))
                return badRequest(code::kBadValue, "field 应为结果字段名，而不是 " + value);
            call.field = value;
            fieldGiven = true;
            continue;
        }
        if (!pipeInputName(name))
            return badRequest(code::kUnknownName, "未知的输入名称：" + name);
        call.inputs.emplace_back(name, value);
    }
    if (!fieldGiven)
        return badRequest(code::kMissing, "缺少参数：field（结果字段名，如 txtQ1）");
    return call;
}

// If readFields refuses, the result is a default FieldTexts and no error. Names must therefore
// have been checked before, as the decoders do.
tolvane1::FieldTexts pipeInputs(const PipeCall& call)
{
    auto read = tolvane1::readFields(call.inputs);
    return read ? std::move(*read) : tolvane1::FieldTexts{};
}

tolvane1::SizingRequest pipeSizingRequest(const PipeCall& call)
{
    tolvane1::SizingRequest request;
    request.calculation = call.kind;
    // Without a sizing these members keep the defaults of SizingRequest, while the calculation and
    // the inputs are set either way.
    if (call.sizing) {
        request.layer = call.sizing->layer;
        request.criterion = call.sizing->criterion;
        request.limit = call.sizing->limit;
        request.step = call.sizing->step;
        request.max = call.sizing->max;
        request.economic = call.sizing->economic;
    }
    request.inputs = pipeInputs(call);
    return request;
}

// Adds "economic" and "cost_curve" to the reply for an economic sizing, and leaves other replies
// untouched.
void addEconomicJson(Json& reply, const tolvane1::SizingRequest& request, const tolvane1::SizingResult& result)
{
    if (!request.economic)
        return;
    // The answer is an index into the points, so the pointer is good only as long as `result` is.
    const tolvane1::SizingPoint* answer = result.answer ? &result.points[*result.answer] : nullptr;
    // When there is no answer, or its costs or the rate are missing, the member is still written,
    // as null, so a client finds it in each economic reply.
    if (answer && answer->costs && result.costs)
        reply["economic"] = Json{{"annual_cost", answer->costs->annual},
                                 {"heat_cost", answer->costs->heat},
                                 {"investment", answer->costs->investment},
                                 {"rate", result.costs->rate}};
    else
        reply["economic"] = nullptr;
    // A value JSON cannot hold (inf, NaN) is null, as for the criterion's curve.
    auto number = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
    Json curve = Json::array();
    for (const tolvane1::SizingPoint& p : result.points) {
        // A point without costs keeps its thickness and gets three nulls, so the curve has one row
        // of four for each point.
        if (p.fault || !p.costs)
            curve.push_back(Json::array({p.thickness, nullptr, nullptr, nullptr}));
        else
            curve.push_back(Json::array(
                {p.thickness, number(p.costs->annual), number(p.costs->heat), number(p.costs->investment)}));
    }
    reply["cost_curve"] = std::move(curve);
}

std::string faultMessageLine(const tolvane1::Fault& fault)
{
    // The message as the window shows it, its line breaks (CRLF counted once) as blanks.
    const std::string message = tolvane1::fullMessage(fault);
    std::string line;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        // Drops the CR of a CRLF and leaves the blank to its LF: "a\r\nb" becomes "a b". A lone CR
        // or LF gives a blank of its own, so two LFs in a row give two.
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue;
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line;
}

std::string faultLine(const tolvane1::Fault& fault)
{
    return std::string(tolvane1::faultKindName(fault.kind)) + ": " + faultMessageLine(fault);
}

// pipeOutcomeText writes this same reply by hand, so a change to the members or their order has to
// be made in both.
Json pipeOutcomeJson(const tolvane1::Outcome& outcome)
{
    Json writes = Json::array();
    for (const tolvane1::FieldWrite& w : outcome.writes)
        writes.push_back(Json::array({w.field, w.text}));
    Json error = nullptr;
    if (outcome.fault)
        error =
            Json{{"kind", tolvane1::faultKindName(outcome.fault->kind)}, {"message", faultMessageLine(*outcome.fault)}};
    return Json{{"writes", std::move(writes)}, {"error", std::move(error)}};
}

namespace {

// The length of the UTF-8 sequence at the start of `s` (shortest form, no surrogate,
// at most U+10FFFF); 0 when it is none.
std::size_t utf8Length(std::string_view s)
{
    // Reads as unsigned, because a plain char may be negative for bytes from 0x80 on and the range
    // tests would then fail.
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Needs at least one byte in `s`; the caller asks only while it is within its text.
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could only begin an overlong form, so the range starts at C2.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // After E0 a second byte below A0 would be overlong, and after ED one above 9F would form
        // a surrogate. ED A0 80 is thus refused, while E8 AE A1 has length 3.
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // The same for four bytes: F0 needs at least 90 to be the shortest form, and F4 at most 8F
        // to stay within U+10FFFF.
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so the second byte is read only if it exists. The remaining bytes
    // have the ordinary range and are checked in the loop.
    if (s.size() < n || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return n;
}

// `text` as a JSON string, UTF-8 as it is; false (and `out` unfinished) when it is no
// UTF-8, whose bytes only the JSON library's replacement rules may write.
bool appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // No step in the loop header, as a multi-byte sequence moves on by its own length and a single
    // byte by one.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            const std::size_t n = utf8Length(text.substr(i));
            if (n == 0)
                return false;
            out.append(text, i, n);
            i += n;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
        ++i;
    }
    out += '"';
    return true;
}

}  // namespace

// Writes the reply straight into a string, without a Json tree. One write of 1 to a field F gives
// {"writes":[["F","1"]],"error":null}.
std::string pipeOutcomeText(const tolvane1::Outcome& outcome)
{
    std::string out = "{\"writes\":[";
    // Turns false at the first text that is no UTF-8. The brackets are still added after that, but
    // `out` is then thrown away.
    bool ok = true;
    for (std::size_t i = 0; i < outcome.writes.size() && ok; ++i) {
        out += i == 0 ? "[" : ",[";
        ok = appendJsonString(out, outcome.writes[i].field);
        out += ',';
        ok = ok && appendJsonString(out, outcome.writes[i].text);
        out += ']';
    }
    out += "],\"error\":";
    if (!outcome.fault) {
        out += "null";
    } else {
        out += "{\"kind\":";
        ok = ok && appendJsonString(out, tolvane1::faultKindName(outcome.fault->kind));
        out += ",\"message\":";
        ok = ok && appendJsonString(out, faultMessageLine(*outcome.fault));
        out += '}';
    }
    out += '}';
    // The fallback builds the whole reply anew through the JSON library, which replaces the bad
    // bytes.
    return ok ? out : dump(pipeOutcomeJson(outcome));
}

// A field may be written more than once, and the last write counts. No value means it was not
// written at all, which differs from an empty text.
std::optional<std::string> writtenText(const tolvane1::Outcome& outcome, std::string_view field)
{
    std::optional<std::string> text;
    for (const tolvane1::FieldWrite& w : outcome.writes)
        if (w.field == field)
            text = w.text;
    return text;
}

// Meant for a field that writtenText found no text for; it doesn't look at the writes itself. A
// fault is the stronger reason and goes first. Without one, the calculation simply doesn't give
// that field.
std::string unwrittenReason(const tolvane1::Outcome& outcome, tolvane1::CalculationKind kind, std::string_view field)
{
    if (outcome.fault)
        return faultLine(*outcome.fault);
    const char* calculation = kind == tolvane1::CalculationKind::EqualTemperature ? "等温计算" : "降温计算";
    return std::string("not-written: ") + calculation + "不给出结果 " + std::string(field);
}

namespace {

// mode, arrangement and width, from JSON members or query parameters alike.
std::optional<ApiError> applyMode(const std::string& word, second::Request& r)
{
    // On a refusal the request keeps the mode it had, and the same holds for the other two
    // setters.
    const auto mode = second::modeFromWord(word);
    if (!mode)
        return badRequest(code::kBadValue, "mode 应为 设计、校核 或 none，而不是 " + word);
    r.mode = *mode;
    return std::nullopt;
}

std::optional<ApiError> applyArrangement(const std::string& word, second::Request& r)
{
    const auto arrangement = second::arrangementFromWord(word);
    if (!arrangement)
        return badRequest(code::kBadValue, "arrangement 应为 1016、1017 或 none，而不是 " + word);
    r.arrangement = *arrangement;
    return std::nullopt;
}

// Takes a long long so that a number too big for int arrives whole and is judged by range before
// the cast.
std::optional<ApiError> applyWidth(long long width, second::Request& r)
{
    if (width < 1 || width > second::kMaxClientWidth)
        return badRequest(code::kBadValue, "width 应为 1 至 1000000 的整数");
    r.clientWidth = static_cast<int>(width);
    return std::nullopt;
}

}  // namespace

namespace {

// A click, or with `record` a record request (the click and the title block).
common::Result<ExchangerCall, ApiError> decodeExchangerCall(std::string_view body, bool record)
{
    Json json;
    TRY_ASSIGN(json, parseObject(body));
    Members members(json);
    ExchangerCall call;
    // A plain click doesn't look these members up, so giving one there ends in the check for
    // unknown members.
    if (record) {
        TRY_ASSIGN(call.recordFields, recordFieldsOf(members));
        TRY_ASSIGN(call.computedAt, computedAtOf(members));
    }
    TRY_ASSIGN(call.request.fields, inputsOf(members, exchangerInputName));
    std::optional<std::string> mode, arrangement;
    TRY_ASSIGN(mode, members.text("mode"));
    TRY_ASSIGN(arrangement, members.text("arrangement"));
    // An absent mode, arrangement or width leaves the default of the request.
    if (mode)
        if (auto e = applyMode(*mode, call.request))
            return *e;
    if (arrangement)
        if (auto e = applyArrangement(*arrangement, call.request))
            return *e;
    if (const Json* width = members.find("width")) {
        // True for signed and unsigned integers alike; a number written with a fraction, such as
        // 726.0, is refused as the wrong type.
        if (!width->is_number_integer())
            return badRequest(code::kWrongType, "成员 width 应为整数");
        // An unsigned value may not fit a long long, so big ones are cut to 2000000. That is still
        // over the limit, and applyWidth refuses it with the message about the range.
        const long long w = width->is_number_unsigned() && width->get<unsigned long long>() > 2000000
                                ? 2000000
                                : width->get<long long>();
        if (auto e = applyWidth(w, call.request))
            return *e;
    }
    if (auto e = members.unknown())
        return *e;
    // Clicks and records both collect, while the query decoder leaves this option as it is.
    call.request.options.collect = true;
    return call;
}

}  // namespace

common::Result<ExchangerCall, ApiError> decodeExchangerClick(std::string_view body)
{
    return decodeExchangerCall(body, false);
}

common::Result<ExchangerCall, ApiError> decodeExchangerRecord(std::string_view body)
{
    return decodeExchangerCall(body, true);
}

common::Result<ExchangerCall, ApiError> decodeExchangerQuery(const Params& params)
{
    ExchangerCall call;
    bool fieldGiven = false;
    for (const auto& [name, value] : params) {
        // Starts empty for each parameter; whichever branch runs may set it, and one check at the
        // end of the loop returns it.
        std::optional<ApiError> e;
        if (name == "mode") {
            e = applyMode(value, call.request);
        } else if (name == "arrangement") {
            e = applyArrangement(value, call.request);
        } else if (name == "width") {
            long long w = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), w);
            // The whole value has to be a number of at most seven characters, the length of
            // 1000000. Anything else, such as "80x", becomes 0, which applyWidth refuses, so bad
            // text and a bad range share one message.
            if (value.empty() || value.size() > 7 || ec != std::errc() || end != value.data() + value.size())
                w = 0;
            e = applyWidth(w, call.request);
        } else if (name == "field") {
            if (!second::editFieldNumber(value))
                e = badRequest(code::kBadValue, "field 应为编辑框编号，而不是 " + value);
            call.field = value;
            fieldGiven = true;
        } else if (exchangerInputName(name)) {
            call.request.fields.emplace_back(name, value);
        } else {
            e = badRequest(code::kUnknownName, "未知的输入名称：" + name);
        }
        if (e)
            return *e;
    }
    if (!fieldGiven)
        return badRequest(code::kMissing, "缺少参数：field（编辑框编号，如 1024）");
    // The inputs are the fields the mode reads; every other field is one the click may write.
    const int asked = *second::editFieldNumber(call.field);
    for (const int read : second::fieldsRead(call.request.mode))
        if (read == asked)
            return badRequest(code::kNotAResult, "编辑框 " + call.field + " 是" + second::modeWord(call.request.mode) +
                                                     "模式的输入，不是结果");
    return call;
}

// One line per primitive: a rectangle from (476, 0) to (726, 250) gives "draw rect 476 0 726 250".
// An arc is followed by four more numbers, its start and end points. Colours are left out.
std::string primitiveLine(const second::DrawPrimitive& p)
{
    using Kind = second::DrawPrimitive::Kind;
    std::string line = "draw ";
    line += p.kind == Kind::Rect ? "rect" : p.kind == Kind::Arc ? "arc" : "ellipse";
    auto append = [&line](int v) {
        line += ' ';
        line += std::to_string(v);
    };
    for (int v : {p.left, p.top, p.right, p.bottom})
        append(v);
    if (p.kind == Kind::Arc)
        for (int v : {p.xStart, p.yStart, p.xEnd, p.yEnd})
            append(v);
    return line;
}

Json exchangerOutcomeJson(const second::Outcome& outcome)
{
    Json writes = Json::array();
    for (const second::FieldWrite& w : outcome.writes)
        writes.push_back(Json::array({std::to_string(w.id), w.text}));
    Json drawing = Json::array();
    // No drawing and an empty one both give an empty array.
    if (outcome.drawing)
        for (const second::DrawPrimitive& p : *outcome.drawing)
            drawing.push_back(primitiveLine(p));
    Json runnersUp = Json::array();
    for (const std::vector<double>& values : second::runnersUpValues(outcome)) {
        Json row = Json::array();
        // The values are formatted by writeField and not left to the JSON library's number format.
        for (double v : values)
            row.push_back(second::writeField(v));
        runnersUp.push_back(std::move(row));
    }
    return Json{{"writes", std::move(writes)},
                {"warning", outcome.noSolution ? Json("no-solution") : Json(nullptr)},
                {"drawing", std::move(drawing)},
                {"runners_up", std::move(runnersUp)}};
}

// As for the pipe outcome, the last write to a field counts, and no value means it was not
// written.
std::optional<std::string> writtenText(const second::Outcome& outcome, int field)
{
    std::optional<std::string> text;
    for (const second::FieldWrite& w : outcome.writes)
        if (w.id == field)
            text = w.text;
    return text;
}

std::string unwrittenReason(const second::Outcome& outcome, int field)
{
    // Tested first, since without a mode nothing was calculated and the later reasons would
    // mislead.
    if (outcome.mode == second::Mode::None)
        return "no-mode: 未选择计算模式，计算不进行";
    if (outcome.noSolution) {
        std::string reason = std::string("no-solution: ") + second::noSolutionMessage();
        // The cause is worked out from the outcome's own fields and mode, and is added only if one
        // is found.
        if (const std::string cause = second::noSolutionCause(outcome.fields, outcome.mode); !cause.empty())
            reason += "可能的原因：" + cause;
        return reason;
    }
    return "not-written: " + std::string(second::modeWord(outcome.mode)) + "模式不给出编辑框 " + std::to_string(field) +
           " 的结果";
}

// An indent of -1 keeps everything on one line, and false leaves non-ASCII characters as UTF-8.
// The replace handler puts U+FFFD for invalid bytes, where the library's default would throw.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace server

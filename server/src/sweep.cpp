/*
 * Runs the cases of a CSV text through one of the two calculators and gives the results back as
 * CSV records. Sweep::check takes the fixed settings, reads the whole body once to refuse a bad
 * record early, and rewinds; headerLine and repeated calls of nextRows then produce the output in
 * pieces. After a successful check exactly one of pipe_ and exchanger_ is set, and it decides
 * which calculator runs. Both passes go through rowOf, which only checks while reader_ is null and
 * calculates once it is set. The place reached is kept in reader_, so the calls of nextRows must
 * follow one another.
 */
#include "sweep.h"

#include "common/command_line.h"
#include "second/fields.h"
#include "tolvane1/fields.h"

namespace server {
namespace {

namespace csv = common::csv;

ApiError badCsv(std::string message) { return ApiError{400, code::kBadCsv, std::move(message)}; }

// The header faults of both calculators, in the same words.
template <class HeaderError>
ApiError headerError(const HeaderError& e)
{
    using Kind = typename HeaderError::Kind;
    if (e.kind == Kind::Repeated)
        return badCsv("表头列 " + e.name + " 出现不止一次");
    if (e.kind == Kind::NotAnInput)
        return badCsv("表头列 " + e.name + " 不是输入名称");
    if (e.kind == Kind::AlsoFixed)
        return badCsv(e.name + " 既是表头列又是查询参数");
    // The kind left over after the three tests; a kind added to either calculator would get this
    // message unless it is handled above.
    return badCsv("表头缺少 mode 列");
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "a%20b+c" becomes "a b c". A percent sign without two hex digits behind it is kept as it stands,
// so this cannot fail. The result is raw bytes: a UTF-8 character is put together from several
// escapes.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign; skipping both digits afterwards keeps
            // them from being copied as text.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The next record that is not a blank line.
std::optional<csv::Record> nextRecord(csv::Reader& reader)
{
    // A blank line arrives as one empty field. The end of the text and a read error both end the
    // loop, so a caller that must tell them apart asks reader.error().
    while (auto record = reader.next())
        if (!(record->fields.size() == 1 && record->fields.front().empty()))
            return record;
    return std::nullopt;
}

}  // namespace

// "/x?a=1&&b" gives the pairs a with "1" and b with an empty value. Order and repeated names are
// kept; Sweep::check settles which one counts.
Params queryPairs(std::string_view target)
{
    Params pairs;
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos)
        return pairs;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (!pair.empty()) {
            // The pair is split before it is decoded, so an escaped "=" or "&" stays inside its
            // name or value.
            const std::size_t eq = pair.find('=');
            pairs.emplace_back(percentDecoded(pair.substr(0, eq)),
                               eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return pairs;
}

std::variant<std::unique_ptr<Sweep>, ApiError> Sweep::check(Program program, std::string body, const Params& fixed)
{
    std::unique_ptr<Sweep> s(new Sweep);

    // The fixed settings: a later one of a name replaces an earlier one.
    for (const auto& setting : fixed) {
        const std::string& name = setting.first;
        const std::string& value = setting.second;
        if (program == Program::Pipe) {
            if (!tolvane1::findInputField(name))
                return ApiError{400, code::kUnknownName, "未知的输入名称：" + name};
        } else if (name == "width") {
            // The client width as second-calc reads it; a sweep has always taken any
            // number of leading zeros.
            const auto width = common::wholeNumber(value, value.size(), 1, second::kMaxClientWidth);
            if (!width)
                return ApiError{400, code::kBadValue, "width 应为 1 至 1000000 的整数"};
            // The width lives in base_ alone: continue skips fixed_, so it is not passed to
            // SweepColumns::read as a fixed setting.
            s->base_.clientWidth = static_cast<int>(*width);
            continue;
        } else if (name == second::kSweepModeColumn) {
            const auto m = second::modeFromWord(value);
            if (!m)
                return ApiError{400, code::kBadValue, "mode 应为 设计、校核 或 none，而不是 " + value};
            // Mode and arrangement are kept twice: as a value in base_ for the calculation, and as
            // text in fixed_ for the header check.
            s->base_.mode = *m;
        } else if (name == second::kSweepArrangementColumn) {
            const auto a = second::arrangementFromWord(value);
            if (!a)
                return ApiError{400, code::kBadValue, "arrangement 应为 1016、1017 或 none，而不是 " + value};
            s->base_.arrangement = *a;
        } else if (!second::editFieldNumber(name)) {
            return ApiError{400, code::kUnknownName, "未知的输入名称：" + name};
        }
        // With "a=1&a=2" only the second remains, and it takes its place at the end of the list.
        std::erase_if(s->fixed_, [&setting](const auto& f) { return f.first == setting.first; });
        s->fixed_.emplace_back(name, value);
    }
    // Copied after the loop so that base_ receives just the last value of each name. Mode and
    // arrangement are left out because base_ already has them as values.
    if (program == Program::Exchanger)
        for (const auto& f : s->fixed_)
            if (f.first != second::kSweepModeColumn && f.first != second::kSweepArrangementColumn)
                s->base_.fields.push_back(f);

    s->in_.str(std::move(body));  // held once, read twice
    // A local reader for the first pass: s->reader_ stays null, which tells rowOf to check and not
    // calculate.
    auto reader = std::make_unique<csv::Reader>(s->in_);
    // Read straight from the reader, so a blank first line is not skipped but taken as the header.
    auto first = reader->next();
    if (!first) {
        if (const auto& e = reader->error())
            return badCsv("第 " + std::to_string(e->line) + " 行：" + e->message);
        return badCsv("请求正文中没有表头");
    }
    s->header_ = std::move(first->fields);
    const std::vector<std::string>& header = s->header_;
    if (program == Program::Pipe) {
        auto columns = tolvane1::SweepColumns::read(header, s->fixed_, true);
        if (!columns)
            return headerError(columns.error());
        s->pipe_.emplace(std::move(columns).value());
    } else {
        auto columns = second::SweepColumns::read(header, s->fixed_, true);
        if (!columns)
            return headerError(columns.error());
        s->exchanger_.emplace(std::move(columns).value());
    }

    // Every record checked before any case runs; then read again from the start.
    while (auto record = nextRecord(*reader)) {
        const std::string where = "第 " + std::to_string(record->line) + " 行：";
        if (record->fields.size() != header.size())
            return badCsv(where + std::to_string(record->fields.size()) + " 个字段，表头有 " +
                          std::to_string(header.size()) + " 个");
        // No cancel flag is needed, since rowOf returns before any calculation in this pass.
        if (!s->rowOf(record->fields, nullptr))
            return badCsv(where + "mode 或 arrangement 的值无效");
    }
    // The loop also ends on a malformed record, and without this test the text before it would
    // pass as the whole sweep.
    if (const auto& e = reader->error())
        return badCsv("第 " + std::to_string(e->line) + " 行：" + e->message);
    // Reading to the end can leave the stream in a failed state, in which seekg() would do
    // nothing.
    s->in_.clear();
    s->in_.seekg(0);
    // From here on rowOf calculates, so this must come after the last check.
    s->reader_ = std::make_unique<csv::Reader>(s->in_);
    // Without this step the header would be run as the first case.
    s->reader_->next();  // the header
    return s;
}

std::string Sweep::headerLine() const
{
    return csv::formatRecord(pipe_ ? pipe_->outputHeader() : exchanger_->outputHeader());
}

// The case's result record; nothing when its mode or arrangement is no word of theirs.
std::optional<std::string> Sweep::rowOf(const std::vector<std::string>& fields, const std::atomic<bool>* cancel) const
{
    if (pipe_) {
        const auto kind = pipe_->calculation(fields);
        if (!kind)
            return std::nullopt;
        if (!reader_)
            return std::string();  // checking only
        tolvane1::Request request = pipe_->request(fields, *kind);
        // The calculation asks this now and then and stops on false. Only the pointer is captured,
        // so the flag must outlive the run; relaxed order is enough because no other data is read
        // on the strength of it.
        if (cancel)
            request.options.progress = [cancel](long long, long long) {
                return !cancel->load(std::memory_order_relaxed);
            };
        const tolvane1::Outcome o = tolvane1::runRequest(request).value();
        // A fault of the calculation becomes text in its own row, and the sweep goes on with the
        // next case.
        return csv::formatRecord(pipe_->row(fields, o.writes, o.fault ? faultLine(*o.fault) : std::string()));
    }
    if (!exchanger_->check(fields))
        return std::nullopt;
    if (!reader_)
        return std::string();
    second::Request request = exchanger_->request(base_, fields);
    if (cancel)
        request.options.progress = [cancel](int, int) { return !cancel->load(std::memory_order_relaxed); };
    const second::Outcome o = second::runRequest(request).value();
    // A stopped case's row is made only for a window past the deadline, which is dropped.
    return csv::formatRecord(exchanger_->row(fields, o.writes, second::sweepWarning(o, "stopped")));
}

// Returns at most count rows and sets done_ only when it looks for a record and finds none. Ten
// cases read five at a time take a third call, which returns nothing and sets it. An empty result
// without done_ can mean that the sweep was cancelled.
std::string Sweep::nextRows(std::size_t count, const std::atomic<bool>& cancel)
{
    std::string rows;
    for (std::size_t n = 0; n < count && !cancel.load(std::memory_order_relaxed); ++n) {
        auto record = nextRecord(*reader_);
        if (!record) {
            done_ = true;
            break;
        }
        // Each record has passed the same test in check, so the empty fallback is not expected to
        // be used.
        rows += rowOf(record->fields, &cancel).value_or(std::string());
    }
    return rows;
}

}  // namespace server

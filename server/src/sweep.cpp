#include "sweep.h"

#include <algorithm>
#include <map>

#include "second/fields.h"
#include "tolvane1/fields.h"

namespace server {
namespace {

namespace csv = common::csv;

constexpr std::string_view kModeColumn = "mode";
constexpr std::string_view kArrangementColumn = "arrangement";

ApiError badCsv(std::string message) { return ApiError{400, code::kBadCsv, std::move(message)}; }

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

std::string percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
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
    while (auto record = reader.next())
        if (!(record->fields.size() == 1 && record->fields.front().empty()))
            return record;
    return std::nullopt;
}

}  // namespace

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
    s->program_ = program;

    // The fixed settings: a later one of a name replaces an earlier one.
    for (const auto& setting : fixed) {
        const std::string& name = setting.first;
        const std::string& value = setting.second;
        if (program == Program::Pipe) {
            if (!tolvane1::findInputField(name))
                return ApiError{400, code::kUnknownName, "未知的输入名称：" + name};
        } else if (name == "width") {
            long long w = 0;
            for (char c : value)
                w = (c >= '0' && c <= '9' && w < 10000000) ? w * 10 + (c - '0') : 20000000;
            if (value.empty() || w < 1 || w > second::kMaxClientWidth)
                return ApiError{400, code::kBadValue, "width 应为 1 至 1000000 的整数"};
            s->base_.clientWidth = static_cast<int>(w);
            continue;
        } else if (name == kModeColumn) {
            const auto m = second::modeFromWord(value);
            if (!m)
                return ApiError{400, code::kBadValue, "mode 应为 设计、校核 或 none，而不是 " + value};
            s->base_.mode = *m;
        } else if (name == kArrangementColumn) {
            const auto a = second::arrangementFromWord(value);
            if (!a)
                return ApiError{400, code::kBadValue, "arrangement 应为 1016、1017 或 none，而不是 " + value};
            s->base_.arrangement = *a;
        } else if (!second::editFieldNumber(name)) {
            return ApiError{400, code::kUnknownName, "未知的输入名称：" + name};
        }
        std::erase_if(s->fixed_, [&setting](const auto& f) { return f.first == setting.first; });
        s->fixed_.emplace_back(name, value);
    }

    s->in_.str(std::move(body));  // held once, read twice
    auto reader = std::make_unique<csv::Reader>(s->in_);
    auto first = reader->next();
    if (!first) {
        if (const auto& e = reader->error())
            return badCsv("第 " + std::to_string(e->line) + " 行：" + e->message);
        return badCsv("请求正文中没有表头");
    }
    s->header_ = std::move(first->fields);
    const std::vector<std::string>& header = s->header_;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            header.begin() + static_cast<std::ptrdiff_t>(i))
            return badCsv("表头列 " + name + " 出现不止一次");
        const bool known = program == Program::Pipe
                               ? name == kModeColumn || tolvane1::findInputField(name)
                               : name == kModeColumn || name == kArrangementColumn || second::editFieldNumber(name);
        if (!known)
            return badCsv("表头列 " + name + " 不是输入名称");
        if (name == kModeColumn)
            s->modeColumn_ = i;
        for (const auto& f : s->fixed_)
            if (f.first == name)
                return badCsv(name + " 既是表头列又是查询参数");
    }
    if (program == Program::Pipe && !s->modeColumn_)
        return badCsv("表头缺少 mode 列");

    // Every record checked before any case runs; then read again from the start.
    while (auto record = nextRecord(*reader)) {
        const std::string where = "第 " + std::to_string(record->line) + " 行：";
        if (record->fields.size() != header.size())
            return badCsv(where + std::to_string(record->fields.size()) + " 个字段，表头有 " +
                          std::to_string(header.size()) + " 个");
        if (!s->rowOf(record->fields, nullptr))
            return badCsv(where + "mode 或 arrangement 的值无效");
    }
    if (const auto& e = reader->error())
        return badCsv("第 " + std::to_string(e->line) + " 行：" + e->message);
    s->in_.clear();
    s->in_.seekg(0);
    s->reader_ = std::make_unique<csv::Reader>(s->in_);
    s->reader_->next();  // the header
    return s;
}

std::string Sweep::headerLine() const
{
    std::vector<std::string> out = header_;
    for (const auto& f : fixed_)
        out.push_back(f.first);
    if (program_ == Program::Pipe) {
        for (const tolvane1::FieldInfo& f : tolvane1::kResultFields)
            out.emplace_back(f.name);
        out.emplace_back("error");
    } else {
        for (int id : second::fieldsWritten())
            out.push_back(std::to_string(id));
        out.emplace_back("warning");
    }
    return csv::formatRecord(out);
}

// The case's result record; nothing when its mode or arrangement is no word of theirs.
std::optional<std::string> Sweep::rowOf(const std::vector<std::string>& fields, const std::atomic<bool>* cancel) const
{
    std::vector<std::string> row = fields;
    for (const auto& f : fixed_)
        row.push_back(f.second);
    if (program_ == Program::Pipe) {
        const auto kind = tolvane1::calculationFromName(fields[*modeColumn_]);
        if (!kind)
            return std::nullopt;
        if (!reader_)
            return std::string();  // checking only
        tolvane1::Request request{*kind, fixed_, {}};
        if (cancel)
            request.options.progress = [cancel](long long, long long) {
                return !cancel->load(std::memory_order_relaxed);
            };
        for (std::size_t i = 0; i < header_.size(); ++i)
            if (i != *modeColumn_)
                request.fields.emplace_back(header_[i], fields[i]);
        const tolvane1::Outcome o = tolvane1::runRequest(request).value();
        std::map<std::string, std::string, std::less<>> results;
        for (const tolvane1::FieldWrite& w : o.writes)
            results[w.field] = w.text;
        for (const tolvane1::FieldInfo& f : tolvane1::kResultFields) {
            const auto it = results.find(f.name);
            row.push_back(it == results.end() ? std::string() : it->second);
        }
        row.push_back(o.fault ? faultLine(*o.fault) : std::string());
        return csv::formatRecord(row);
    }
    second::Request request = base_;
    for (const auto& f : fixed_)
        if (f.first != kModeColumn && f.first != kArrangementColumn)
            request.fields.push_back(f);
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (header_[i] == kModeColumn) {
            const auto m = second::modeFromWord(fields[i]);
            if (!m)
                return std::nullopt;
            request.mode = *m;
        } else if (header_[i] == kArrangementColumn) {
            const auto a = second::arrangementFromWord(fields[i]);
            if (!a)
                return std::nullopt;
            request.arrangement = *a;
        } else {
            request.fields.emplace_back(header_[i], fields[i]);
        }
    }
    if (!reader_)
        return std::string();
    if (cancel)
        request.options.progress = [cancel](int, int) { return !cancel->load(std::memory_order_relaxed); };
    const second::Outcome o = second::runRequest(request).value();
    const auto written = second::fieldsWritten();
    const std::size_t first = row.size();
    row.resize(first + written.size());
    for (const second::FieldWrite& w : o.writes) {
        const auto at = std::find(written.begin(), written.end(), w.id);
        if (at != written.end())
            row[first + static_cast<std::size_t>(at - written.begin())] = w.text;
    }
    // A stopped case's row is made only for a window past the deadline, which is dropped.
    row.emplace_back(o.stopped ? "stopped" : o.noSolution ? "no-solution" : "");
    return csv::formatRecord(row);
}

std::string Sweep::nextRows(std::size_t count, const std::atomic<bool>& cancel)
{
    std::string rows;
    for (std::size_t n = 0; n < count && !cancel.load(std::memory_order_relaxed); ++n) {
        auto record = nextRecord(*reader_);
        if (!record) {
            done_ = true;
            break;
        }
        rows += rowOf(record->fields, &cancel).value_or(std::string());
    }
    return rows;
}

}  // namespace server

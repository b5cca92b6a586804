// Both pipe calculations from the eleven input texts, one per line in the window's
// reading order: Txttin, txtTw, txtu, txtw, txtL1, txtd1, txtb, txtb1, txtb2, Combo1,
// Combo2. A long pipe runs until cancelled: the cooling run is cancelled through its
// progress callback after kSegmentLimit segments, or sooner once its marches have
// made kPassLimit passes (a segment whose air has reached the ambient spends the
// whole budget of its march; counting passes keeps a run short and reproducible).
//
// Checked besides the sanitizers: a finished calculation writes all fifteen result
// fields, each with a number text of its pattern; a stopped one carries a message; the
// segment count the callback sees rises by one from 1 and never passes the total.
#include <set>
#include <string>

#include "fuzz_input.h"
#include "tolvane1/calculation.h"
#include "tolvane1/fields.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/number_text.h"
#include "tolvane1/request.h"

namespace {

using namespace tolvane1;

constexpr long long kSegmentLimit = 300;
constexpr long long kPassLimit = 300'000;

bool isResultField(const std::string& name)
{
    for (const FieldInfo& f : kResultFields)
        if (f.name == name)
            return true;
    return false;
}

// A result text: "-"? digits? "." digits?, or what formatNumber writes for inf and nan.
bool resultText(const std::string& t)
{
    if (t.empty())
        return true;  // a cleared field
    const std::size_t point = t.find('.');
    if (point == std::string::npos)
        return false;
    std::size_t i = t[0] == '-' ? 1 : 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        if (k != point && (t[k] < '0' || t[k] > '9'))
            return false;
    }
    return t.size() - point - 1 <= 5;
}

void checkOutcome(const Outcome& out, const char* which)
{
    std::set<std::string> seen;
    for (const FieldWrite& w : out.writes) {
        fuzz::check(isResultField(w.field), "write to a result field", w.field);
        fuzz::check(seen.insert(w.field).second, "each field written once", w.field);
        fuzz::check(resultText(w.text), "number text of a result", w.field + "=" + w.text);
    }
    if (out.fault) {
        fuzz::check(!out.fault->message.empty(), "a stop carries its message", which);
        fuzz::check(out.fault->message == faultMessage(out.fault->kind, out.fault->field), "the message of the fault",
                    out.fault->message);
    } else {
        fuzz::check(seen.size() == kResultFields.size(), "a finished calculation writes every result", which);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Lines lines(data, size);
    Request request;
    request.kind = CalculationKind::EqualTemperature;
    for (std::size_t i = 0; i < kInputFields.size(); ++i)
        request.fields.emplace_back(kInputFields[i].name, lines.text(i));

    checkOutcome(runRequest(request).value(), "equal temperature");

    long long seen = 0;
    bool cancelled = false;
    MarchStatistics stats;
    request.kind = CalculationKind::CoolingPipe;
    request.options.stats = &stats;
    request.options.progress = [&](long long done, long long total) {
        fuzz::check(done == seen + 1 && done <= total, "segments counted one by one",
                    std::to_string(done) + " of " + std::to_string(total));
        fuzz::check(stats.marches == done, "one march per segment");
        seen = done;
        cancelled = done >= kSegmentLimit || stats.passes >= kPassLimit;
        return !cancelled;
    };
    const Outcome cooling = runRequest(request).value();
    checkOutcome(cooling, "cooling pipe");
    if (cancelled) {
        fuzz::check(cooling.fault && cooling.fault->kind == FaultKind::Cancelled, "cancelled when asked");
        fuzz::check(cooling.writes.empty(), "a cancelled run writes nothing");
    }
    return 0;
}

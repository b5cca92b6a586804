// Number text of Tolvane1's edit fields, read and written.
//
// Reading is checked against the C library: a plain ASCII text made only of digits,
// signs, points, e/E and blanks reads (or overflows) exactly when strtod takes all of
// it, to the same bits. A single read is the double read rounded to float. Written
// results read back within their rounding, and the shortest round-trip text of the
// exports reads back to the very same bits.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/round_trip.h"
#include "fuzz_input.h"
#include "tolvane1/number_text.h"

namespace {

using namespace tolvane1;

bool plainAscii(const std::string& t)
{
    for (char c : t) {
        if (!std::strchr("0123456789+-.eE \t", c) || c == '\0')
            return false;
    }
    return true;
}

void checkAgainstStrtod(const std::string& text, const common::Result<double, FaultKind>& r)
{
    if (!plainAscii(text))
        return;
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
        --n;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    const bool whole = n > 0 && end == text.c_str() + n;
    if (!whole) {
        fuzz::check(!r && r.error() == FaultKind::TypeMismatch, "a text strtod refuses is a mismatch", text);
        return;
    }
    if (std::isinf(v)) {
        fuzz::check(!r && r.error() == FaultKind::Overflow, "too large a number overflows", text);
        return;
    }
    fuzz::check(r && fuzz::sameBits(*r, v), "the value strtod gives", text);
}

void checkWritten(double v)
{
    for (int decimals : {kPattern2, kPattern3, kPattern5}) {
        const std::string t = formatNumber(v, decimals);
        if (t == ".")
            continue;  // zero
        const auto back = readDoubleText(t);
        fuzz::check(back.ok(), "a result text reads back", t);
        const double slack = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(v) * 0x1p-52;
        fuzz::check(back && std::fabs(*back - v) <= slack, "a result text is the rounded value", t);
    }
    const auto exact = readDoubleText(common::roundTripText(v));
    fuzz::check(exact && fuzz::sameBits(*exact, v), "the round-trip text reads back", common::roundTripText(v));
    const float f = static_cast<float>(v);
    if (std::isfinite(f)) {
        const auto single = readSingleText(common::roundTripText(f));
        fuzz::check(single && fuzz::sameBits(static_cast<float>(*single), f), "the single round-trip text reads back",
                    common::roundTripText(f));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto d = readDoubleText(text);
    const auto s = readSingleText(text);

    if (d) {
        fuzz::check(std::isfinite(*d), "a read value is finite", text);
        const float f = static_cast<float>(*d);
        if (std::isinf(f))
            fuzz::check(!s && s.error() == FaultKind::Overflow, "a single too large overflows", text);
        else
            fuzz::check(s && fuzz::sameBits(*s, static_cast<double>(f)), "single = double rounded", text);
        checkWritten(*d);
    } else {
        fuzz::check(!s && s.error() == d.error(), "single and double refuse alike", text);
    }
    checkAgainstStrtod(text, d);

    // Any bit pattern as a result value.
    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        if (std::isfinite(v))
            checkWritten(v);
        else
            fuzz::check(!formatNumber(v, kPattern2).empty(), "a non-finite value is written");
    }
    return 0;
}

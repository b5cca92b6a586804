// One click of "计算" of the exchanger designer from the 26 edit-field texts (one per
// line, in control-number order 1000 … 1089), then a line each for the mode item
// (0 none, 1 设计, 2 校核), the tube arrangement (0 neither, 1 顺流, 2 叉流) and the
// client width in pixels (1 … 1000000, as the batch tool admits).
//
// Checked besides the sanitizers: writes go to edit fields only, each text as the
// dialog writes numbers; no mode item writes and draws nothing; a design always
// draws, starting with the white square at the right edge of the client area.
#include <algorithm>
#include <string>

#include "fuzz_input.h"
#include "second/calculation.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/request.h"
#include "second/schematic.h"

namespace {

using namespace second;

// What writeField gives: "%.10g", "inf", "-inf" or "nan"; empty for a blanked field.
bool fieldText(const std::string& t)
{
    if (t.empty() || t == "inf" || t == "-inf" || t == "nan")
        return true;
    return t.find_first_not_of("0123456789+-.e") == std::string::npos && writeField(parseLeadingNumber(t)) == t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Lines lines(data, size);
    Request request;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        request.fields.emplace_back(std::to_string(kFields[i].id), lines.text(i));
    const Mode mode = static_cast<Mode>(static_cast<unsigned long>(lines.whole(26)) % 3);
    request.mode = mode;
    request.arrangement = static_cast<Arrangement>(static_cast<unsigned long>(lines.whole(27)) % 3);
    const int width = static_cast<int>(1 + static_cast<unsigned long>(lines.whole(28)) % kMaxClientWidth);
    request.clientWidth = width;

    const Outcome out = runRequest(request).value();

    for (const FieldWrite& w : out.writes) {
        fuzz::check(isEditField(w.id), "writes go to edit fields", std::to_string(w.id));
        fuzz::check(fieldText(w.text), "a written number text", std::to_string(w.id) + "=" + w.text);
    }
    if (mode == Mode::None) {
        fuzz::check(out.writes.empty() && !out.drawing && !out.noSolution, "no mode item does nothing");
        return 0;
    }
    if (mode == Mode::Design) {
        fuzz::check(out.drawing.has_value() && !out.drawing->empty(), "a design draws");
        const DrawPrimitive& square = out.drawing->front();
        fuzz::check(square.kind == DrawPrimitive::Kind::Rect && square.right == width &&
                        square.left == width - kSchematicSize && square.top == 0,
                    "the white square at the right edge");
    } else {
        fuzz::check(!out.drawing, "rating draws nothing");
    }
    return 0;
}

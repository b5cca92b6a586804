#pragma once
// The calculation record (计算书) of one click: one document in Chinese, rendered
// as the HTML page, the PDF and the plain text, with the mode, the inputs as typed, the water properties, the film
// coefficients and wall check at the best point, the search's counts, every
// result exactly as its field shows it, the runners-up and, after a design,
// the tube sheet as SVG made from the same drawing calls the dialog paints.

#include <string>
#include <string_view>
#include <vector>

#include "common/case_file.h"
#include "common/record_document.h"
#include "second/calculation.h"
#include "second/outcome.h"

namespace second {

// What the record knows beyond the click: the title block's texts, the case
// file's name for the running header, and the result fields the window still
// shows from an earlier click ({field number, text}), marked "上一次计算的结果".
struct RecordContext {
    common::casefile::RecordFields fields;
    std::string caseName;
    std::vector<std::pair<int, std::string>> earlierResults;
};

// The document; `date` is printed as given (e.g. "2026-12-16 20:15").
common::record::Document recordDocument(const Outcome& outcome, std::string_view date,
                                        const RecordContext& context = {});
// The document's HTML page.
std::string recordHtml(const Outcome& outcome, std::string_view date, const RecordContext& context = {});

// The drawing as the record draws it, and as an inline <svg>: the column x = Rx − 250 … Rx of the client
// area, from the top down to the lowest thing drawn (at least the 250 px
// square, at most the client height). Boxes keep their exclusive right and
// bottom edges: a 1 px stroke covers the pixels left … right − 1.
common::record::Drawing tubeSheetDrawing(const std::vector<DrawPrimitive>& drawing, int clientWidth);
std::string tubeSheetSvg(const std::vector<DrawPrimitive>& drawing, int clientWidth);

}  // namespace second

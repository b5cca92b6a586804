#pragma once
// The exchanger calculation as the dialog, the batch tool and the tests see it:
// the texts of the edit fields, the mode item and the tube arrangement in; the
// ordered field writes, the tube-sheet drawing (design mode) and any warning out,
// in an Outcome (outcome.h). A click runs through runFields or runRequest (request.h).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace second {

enum class Mode { None, Design, Rating };             // combo 1038: no item, "设计", "校核"
enum class Arrangement { None, Aligned, Staggered };  // radio 1016 "顺流", 1017 "叉流", neither

// Edit-field texts by control number (1000 … 1089), UTF-8; a missing number is an empty field.
using FieldTexts = std::map<int, std::string>;

struct FieldWrite {
    int id;            // control number of the edit field
    std::string text;  // new text ("%.10g" form; empty where the best record stayed empty)
};

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One drawing call on the dialog's client area, in pixels, origin top-left.
// Boxes are (left, top, right, bottom) with right and bottom exclusive.
struct DrawPrimitive {
    enum class Kind { Rect, Arc, Ellipse };
    Kind kind;
    int left, top, right, bottom;
    int xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;  // Arc: radial end points, drawn counter-clockwise
    Rgb pen;                                         // solid, width 1
    std::optional<Rgb> brush;                        // solid fill (Rect, Ellipse)
    friend bool operator==(const DrawPrimitive&, const DrawPrimitive&) = default;
};

// Told how far a search has come, once per outer row (a tube inner diameter of the
// design grid, a hot outlet of the rating search), before the row: `done` rows of
// `total`. Returning false stops the search there. An empty hook is never asked.
using SearchProgress = std::function<bool(int done, int total)>;

// The message the dialog shows when noSolution is set.
const char* noSolutionMessage();

// A cause of a click without solution that the inputs show by themselves, such
// as "冷出口 95 ℃ 不低于热入口 80 ℃" (values as the click reads them); "" when they
// show none. The dialog adds it to the message; the batch tool prints nothing of it.
std::string noSolutionCause(const FieldTexts& fields, Mode mode);

}  // namespace second

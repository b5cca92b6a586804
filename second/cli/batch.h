#pragma once
// The batch companion of the exchanger designer: the command line and the printing
// of one calculation. The case runs through the same entry point as a click on
// "计算" in the dialog, starting from the start-up state (every field empty, mode
// "设计", arrangement "顺流").

#include "second/calculation.h"

#include <array>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace second::batch {

// The dialog's edit fields by control number; every other number names a label,
// button, list or the tab control.
extern const std::array<int, 26> kEditFields;
bool isEditField(int id);

constexpr int kDefaultClientWidth = 726;
constexpr int kMaxClientWidth = 1000000;

struct Command {
    bool help = false;
    FieldTexts fields;
    Mode mode = Mode::Design;
    Arrangement arrangement = Arrangement::Aligned;
    int clientWidth = kDefaultClientWidth;
};

struct UsageError {
    std::string message;
};

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& args);

const char* usageText();

// "draw rect L T R B", "draw arc L T R B XS YS XE YE" or "draw ellipse L T R B".
std::string primitiveLine(const DrawPrimitive& p);

// One "NNNN=TEXT" line per field write, "warning=no-solution" when the best record
// stayed empty, then the schematic's primitives in drawing order.
std::string outcomeLines(const Outcome& outcome);

// The whole tool: arguments without the program name. Returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace second::batch

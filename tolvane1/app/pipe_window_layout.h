#pragma once
// The look of the main window as data: every control's name, kind, rectangle,
// TabIndex, caption, font and colour, the frame lines and the list items.
// Positions and sizes are in twips (15 twips make one pixel at 96 dpi),
// measured from the top-left corner of the client area.

#include <span>

namespace tolvane1::app {

inline constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) { return twips / kTwipsPerPixel; }

inline constexpr const char* kCaption = "管道保温计算软件";
inline constexpr int kClientWidthTwips = 15990;  // 1066 px
inline constexpr int kClientHeightTwips = 7905;  // 527 px
inline constexpr unsigned kBackgroundRgb = 0xE0E0E0;
inline constexpr unsigned kFieldWhiteRgb = 0xFFFFFF;
// The title colour of the signature caption (Label28): a fixed navy, whatever
// the desktop theme.
inline constexpr unsigned kActiveTitleRgb = 0x000080;

enum class Kind {
    Label,         // wraps its caption within its width, left-aligned, opaque
    StackedLabel,  // narrower than two characters: one character per line
    Field,         // single-line edit field
    List,          // drop-down list with an editable text part
    Button,
};

enum class TextColour { Default, Highlight, ActiveTitle };
enum class FieldBackground { Default, White };

struct FontSpec {
    const char* family = nullptr;  // nullptr: the window's default font
    double points = 0;
    bool bold = false;
};

struct ControlSpec {
    const char* name;
    Kind kind;
    int left, top, width, height;  // twips
    int tabIndex;
    const char* caption = "";
    FontSpec font = {};
    TextColour colour = TextColour::Default;
    FieldBackground background = FieldBackground::Default;
};

// A straight line of kLineWidthPx pixels in the highlight colour.
struct LineSpec {
    const char* name;
    int x1, y1, x2, y2;  // twips
};
inline constexpr int kLineWidthPx = 3;

struct ListItems {
    const char* list;
    std::span<const char* const> items;
};

std::span<const ControlSpec> controls();
std::span<const LineSpec> lines();
std::span<const ListItems> listItems();

// Maps the three face names the layout table uses (宋体, 隶书, 华文新魏) to the
// AR PL faces installed with the program (UMing for Song, UKai for the two brush
// faces) and makes Song the application's default. Call before any widget exists.
void installFonts();

}  // namespace tolvane1::app

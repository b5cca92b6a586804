#pragma once
// The controls of the exchanger dialog as data: kind, number, caption, place in
// dialog units and start state, listed in creation order, which is also the order
// in which the Tab key visits them. The behaviour lives in exchanger_dialog.cpp.

#include <array>
#include <span>

#include <QRect>

#include "second/fields.h"

namespace second::app {

enum class ControlKind {
    Edit,         // single-line edit field
    Radio,        // tube arrangement radio button
    CalcButton,   // "计算"
    Combo,        // mode list
    Tab,          // tab control framing the fields
    LabelButton,  // push button carrying a field caption; does nothing
    UnitButton,   // push button carrying a unit; does nothing
    ModeButton,   // switches the field locks
    GroupBox,
    Title,
};

// How an edit field starts out.
enum class StartLock {
    None,             // editable
    ReadOnly,         // created read-only (result fields)
    LockedAtStartup,  // created editable, locked by the start-up step
};

struct DluRect {
    int x, y, w, h;
};

struct ControlEntry {
    ControlKind kind;
    int id;               // control number; 0 for the unnumbered group box and title
    const char* caption;  // UTF-8, empty for edit fields and the tab control
    DluRect place;        // dialog units
    StartLock start = StartLock::None;
};

// Dialog units of the 9 pt Song font to pixels, rounded half up.
constexpr int dluToPixelsX(int x) { return (x * 6 + 2) / 4; }
constexpr int dluToPixelsY(int y) { return (y * 12 + 4) / 8; }
inline QRect toPixels(const DluRect& r)
{
    return QRect(dluToPixelsX(r.x), dluToPixelsY(r.y), dluToPixelsX(r.w), dluToPixelsY(r.h));
}

// Dialog frame: 484 x 501 dialog units, client 726 x 752 pixels.
inline constexpr DluRect kDialogSize{0, 0, 484, 501};
inline constexpr const char* kDialogCaption = "second";

// Every control, in creation order.
std::span<const ControlEntry> dialogControls();

// Looks a numbered control up; nullptr when there is none.
const ControlEntry* findControl(int id);

// Tab pages, in order, and their captions.
inline constexpr std::array<const char*, 4> kTabCaptions{"    热力计算    ", "    流动计算    ", "    结构计算    ",
                                                         "    强度计算    "};

// The page set: the two loss fields, volume and compactness, and their four labels.
inline constexpr std::array<int, 8> kPageSet{1085, 1086, 1087, 1089, 1090, 1091, 1092, 1093};

// What selecting a tab page does.
enum class PageVisibility { ShowAllColumns, ShowPageSet, NoChange, HidePageSet };
struct PageAction {
    PageVisibility visibility;
    std::span<const int> lock;
    std::span<const int> unlock;
};
PageAction pageAction(int page);  // page 0 … 3

// Fields the two mode buttons lock and unlock.
struct LockSwitch {
    std::span<const int> lock;
    std::span<const int> unlock;
};
LockSwitch designLocks();  // 1094 "设计"
LockSwitch ratingLocks();  // 1095 "校核"

// Mode list items; item 0 is design, item 1 rating.
inline constexpr std::array<const char*, 2> kModeItems = second::kModeItems;

// About box: 235 x 55 dialog units.
inline constexpr DluRect kAboutSize{0, 0, 235, 55};
inline constexpr DluRect kAboutIcon{11, 17, 20, 20};
inline constexpr DluRect kAboutVersion{40, 10, 119, 8};
inline constexpr DluRect kAboutDescription{40, 25, 119, 8};
inline constexpr DluRect kAboutOk{178, 7, 50, 14};
inline constexpr const char* kAboutCaption = "关于 second";
inline constexpr const char* kAboutVersionText = "second %1 版";  // %1: the version
inline constexpr const char* kAboutDescriptionText = "管壳式换热器的设计与校核";
inline constexpr const char* kAboutMenuText = "关于 second(&A)...";

}  // namespace second::app

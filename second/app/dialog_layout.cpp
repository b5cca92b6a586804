#include "dialog_layout.h"

#include <algorithm>

#include "second/fields.h"

namespace second::app {
namespace {

using K = ControlKind;
using S = StartLock;

// Edit-field numbers, captions and units from the core's field table: a number
// that is no field, or a button that carries no field's caption or unit, does
// not compile.
consteval int fld(int id) { return second::fieldInfo(id).id; }

consteval const char* cap(int buttonId)
{
    if (!second::carriesFieldText(buttonId))
        throw "no field caption or unit on this button";
    return second::captionOfButton(buttonId);
}

// Creation order = Tab order.
constexpr ControlEntry kControls[] = {
    // Stream inputs, duty and temperature difference.
    {K::Edit, fld(1000), "", {79, 115, 36, 12}, S::LockedAtStartup},  // mh, hot flow
    {K::Edit, fld(1001), "", {79, 138, 36, 12}},                      // Thi
    {K::Edit, fld(1002), "", {79, 164, 36, 12}},                      // Tho
    {K::Edit, fld(1003), "", {79, 201, 36, 12}},                      // mc, cold flow
    {K::Edit, fld(1004), "", {79, 227, 36, 12}},                      // Tci
    {K::Edit, fld(1005), "", {79, 253, 36, 12}},                      // Tco
    {K::Edit, fld(1006), "", {159, 115, 34, 12}, S::ReadOnly},        // duty, W
    {K::Edit, fld(1007), "", {159, 160, 34, 12}, S::ReadOnly},        // mean temperature difference
    // Tube arrangement.
    {K::Radio, 1016, second::kArrangementButtons[0].caption, {339, 239, 33, 19}},  // aligned rows
    {K::Radio, 1017, second::kArrangementButtons[1].caption, {339, 271, 30, 17}},  // staggered rows
    // Tube geometry, area, coefficients, baffles.
    {K::Edit, fld(1020), "", {159, 205, 34, 12}, S::LockedAtStartup},  // di, mm
    {K::Edit, fld(1021), "", {159, 250, 34, 12}, S::LockedAtStartup},  // do, mm
    {K::Edit, fld(1022), "", {159, 295, 34, 12}},                      // Lt, mm
    {K::Edit, fld(1023), "", {159, 340, 41, 12}},                      // tube count n
    {K::Edit, fld(1024), "", {223, 118, 35, 12}, S::ReadOnly},         // area A
    {K::Edit, fld(1025), "", {223, 158, 35, 12}, S::ReadOnly},         // Ucal
    {K::Edit, fld(1026), "", {223, 250, 35, 12}},                      // baffle count Nb
    {K::CalcButton, 1027, "计算", {355, 357, 78, 30}},
    {K::Edit, fld(1028), "", {223, 294, 35, 12}},               // wall conductivity
    {K::Edit, fld(1029), "", {79, 279, 36, 12}, S::ReadOnly},   // Re, tube side
    {K::Edit, fld(1030), "", {79, 305, 36, 12}, S::ReadOnly},   // Re, shell side
    {K::Edit, fld(1031), "", {79, 331, 36, 12}, S::ReadOnly},   // Nu, tube side
    {K::Edit, fld(1032), "", {79, 357, 36, 12}, S::ReadOnly},   // Nu, shell side
    {K::Edit, fld(1033), "", {223, 197, 35, 12}, S::ReadOnly},  // Ureq
    {K::Combo, 1038, "", {421, 243, 31, 52}},                   // height includes the drop-down list
    {K::Tab, 1041, "", {16, 64, 292, 377}},
    {K::Edit, fld(1044), "", {223, 334, 35, 12}, S::ReadOnly},  // wall temperature tw
    // Field captions.
    {K::LabelButton, 1045, "热流(管侧)", {34, 90, 45, 16}},
    {K::LabelButton, 1046, cap(1046), {34, 113, 33, 16}},
    {K::LabelButton, 1047, cap(1047), {33, 163, 32, 15}},
    {K::LabelButton, 1048, cap(1048), {34, 136, 32, 15}},
    {K::LabelButton, 1049, cap(1049), {33, 202, 32, 15}},
    {K::LabelButton, 1050, cap(1050), {33, 227, 32, 15}},
    {K::LabelButton, 1051, cap(1051), {33, 252, 32, 15}},
    {K::LabelButton, 1052, cap(1052), {163, 316, 32, 15}},
    {K::LabelButton, 1053, cap(1053), {33, 277, 39, 15}},
    {K::LabelButton, 1054, cap(1054), {163, 271, 32, 15}},
    {K::LabelButton, 1055, cap(1055), {163, 226, 32, 15}},
    {K::LabelButton, 1056, cap(1056), {163, 181, 32, 15}},
    {K::LabelButton, 1057, cap(1057), {163, 136, 34, 15}},
    {K::LabelButton, 1058, cap(1058), {163, 91, 32, 15}},
    {K::LabelButton, 1060, "冷流(壳侧)", {33, 183, 45, 16}},
    {K::LabelButton, 1061, cap(1061), {33, 302, 39, 15}},
    {K::LabelButton, 1062, cap(1062), {33, 352, 39, 15}},
    {K::LabelButton, 1063, cap(1063), {33, 327, 39, 15}},
    {K::LabelButton, 1064, cap(1064), {224, 90, 35, 15}},
    {K::LabelButton, 1065, cap(1065), {224, 136, 68, 15}},
    {K::LabelButton, 1066, cap(1066), {223, 176, 68, 15}},
    {K::LabelButton, 1067, cap(1067), {224, 222, 37, 15}},
    {K::LabelButton, 1068, cap(1068), {224, 270, 49, 15}},
    {K::LabelButton, 1069, cap(1069), {224, 314, 39, 15}},
    // Units (the duty is written in watts, so its unit reads "W").
    {K::UnitButton, 1070, cap(1070), {117, 114, 22, 14}},
    {K::UnitButton, 1071, cap(1071), {117, 137, 22, 14}},
    {K::UnitButton, 1072, cap(1072), {118, 164, 22, 14}},
    {K::UnitButton, 1073, cap(1073), {117, 199, 22, 14}},
    {K::UnitButton, 1074, cap(1074), {117, 225, 22, 14}},
    {K::UnitButton, 1075, cap(1075), {117, 251, 22, 14}},
    {K::UnitButton, 1076, cap(1076), {196, 114, 22, 14}},
    {K::UnitButton, 1077, cap(1077), {196, 159, 22, 14}},
    {K::UnitButton, 1078, cap(1078), {196, 204, 22, 14}},
    {K::UnitButton, 1079, cap(1079), {196, 249, 22, 14}},
    {K::UnitButton, 1080, cap(1080), {196, 294, 22, 14}},
    {K::UnitButton, 1081, cap(1081), {265, 333, 22, 14}},
    {K::UnitButton, 1082, cap(1082), {265, 196, 26, 14}},
    {K::UnitButton, 1083, cap(1083), {264, 294, 22, 14}},
    {K::UnitButton, 1084, cap(1084), {264, 157, 26, 14}},
    // Loss, volume and compactness: the page set.
    {K::Edit, fld(1085), "", {79, 384, 36, 12}, S::LockedAtStartup},   // Gt, tube-side loss
    {K::Edit, fld(1086), "", {79, 407, 36, 12}, S::LockedAtStartup},   // Ps, shell-side loss
    {K::Edit, fld(1087), "", {225, 384, 36, 12}, S::LockedAtStartup},  // shell volume V
    {K::Edit, fld(1089), "", {225, 407, 36, 12}, S::LockedAtStartup},  // compactness A/V
    {K::LabelButton, 1090, cap(1090), {161, 382, 39, 15}},
    {K::LabelButton, 1091, cap(1091), {161, 405, 39, 15}},
    {K::LabelButton, 1092, cap(1092), {33, 382, 39, 15}},
    {K::LabelButton, 1093, cap(1093), {33, 405, 39, 15}},
    // Mode buttons, frames, title.
    {K::ModeButton, 1094, second::kModeItems[0], {377, 243, 32, 11}},
    {K::ModeButton, 1095, second::kModeItems[1], {377, 274, 32, 11}},
    {K::GroupBox, 0, "选择参数区", {325, 223, 133, 82}},
    {K::Title, 0, "管壳式换热器可视化设计", {53, 15, 222, 39}},
};

constexpr int kLossFields[] = {second::field::tubeSideLoss, second::field::shellSideLoss};
constexpr int kVolumeFields[] = {second::field::volume, second::field::compactness};
constexpr int kPageSetFields[] = {second::field::tubeSideLoss, second::field::shellSideLoss, second::field::volume,
                                  second::field::compactness};

// Design computes the hot flow and the tube diameters and reads both outlet temperatures;
// rating the other way round.
constexpr int kDesignResults[] = {second::field::hotFlow, second::field::innerDiameter, second::field::outerDiameter};
constexpr int kOutletTemperatures[] = {second::field::hotOutlet, second::field::coldOutlet};

}  // namespace

std::span<const ControlEntry> dialogControls() { return kControls; }

const ControlEntry* findControl(int id)
{
    auto it = std::find_if(std::begin(kControls), std::end(kControls),
                           [id](const ControlEntry& c) { return c.id == id && id != 0; });
    return it == std::end(kControls) ? nullptr : &*it;
}

PageAction pageAction(int page)
{
    switch (page) {
    case 0: return {PageVisibility::ShowAllColumns, kPageSetFields, {}};
    case 1: return {PageVisibility::ShowPageSet, kVolumeFields, kLossFields};
    case 2: return {PageVisibility::NoChange, kLossFields, kVolumeFields};
    case 3: return {PageVisibility::HidePageSet, {}, {}};
    default: return {PageVisibility::NoChange, {}, {}};
    }
}

LockSwitch designLocks() { return {kDesignResults, kOutletTemperatures}; }
LockSwitch ratingLocks() { return {kOutletTemperatures, kDesignResults}; }

}  // namespace second::app

#include "dialog_layout.h"

#include <algorithm>

namespace second_app {
namespace {

using K = ControlKind;
using S = StartLock;

// Creation order = Tab order.
constexpr ControlEntry kControls[] = {
    // Stream inputs, duty and temperature difference.
    {K::Edit, 1000, "", {79, 115, 36, 12}, S::LockedAtStartup},  // mh, hot flow
    {K::Edit, 1001, "", {79, 138, 36, 12}},                      // Thi
    {K::Edit, 1002, "", {79, 164, 36, 12}},                      // Tho
    {K::Edit, 1003, "", {79, 201, 36, 12}},                      // mc, cold flow
    {K::Edit, 1004, "", {79, 227, 36, 12}},                      // Tci
    {K::Edit, 1005, "", {79, 253, 36, 12}},                      // Tco
    {K::Edit, 1006, "", {159, 115, 34, 12}, S::ReadOnly},        // duty, W
    {K::Edit, 1007, "", {159, 160, 34, 12}, S::ReadOnly},        // mean temperature difference
    // Tube arrangement.
    {K::Radio, 1016, "顺流", {339, 239, 33, 19}},  // aligned rows
    {K::Radio, 1017, "叉流", {339, 271, 30, 17}},  // staggered rows
    // Tube geometry, area, coefficients, baffles.
    {K::Edit, 1020, "", {159, 205, 34, 12}, S::LockedAtStartup},  // di, mm
    {K::Edit, 1021, "", {159, 250, 34, 12}, S::LockedAtStartup},  // do, mm
    {K::Edit, 1022, "", {159, 295, 34, 12}},                      // Lt, mm
    {K::Edit, 1023, "", {159, 340, 41, 12}},                      // tube count n
    {K::Edit, 1024, "", {223, 118, 35, 12}, S::ReadOnly},         // area A
    {K::Edit, 1025, "", {223, 158, 35, 12}, S::ReadOnly},         // Ucal
    {K::Edit, 1026, "", {223, 250, 35, 12}},                      // baffle count Nb
    {K::CalcButton, 1027, "计算", {355, 357, 78, 30}},
    {K::Edit, 1028, "", {223, 294, 35, 12}},               // wall conductivity
    {K::Edit, 1029, "", {79, 279, 36, 12}, S::ReadOnly},   // Re, tube side
    {K::Edit, 1030, "", {79, 305, 36, 12}, S::ReadOnly},   // Re, shell side
    {K::Edit, 1031, "", {79, 331, 36, 12}, S::ReadOnly},   // Nu, tube side
    {K::Edit, 1032, "", {79, 357, 36, 12}, S::ReadOnly},   // Nu, shell side
    {K::Edit, 1033, "", {223, 197, 35, 12}, S::ReadOnly},  // Ureq
    {K::Combo, 1038, "", {421, 243, 31, 52}},              // height includes the drop-down list
    {K::Tab, 1041, "", {16, 64, 292, 377}},
    {K::Edit, 1044, "", {223, 334, 35, 12}, S::ReadOnly},  // wall temperature tw
    // Field captions.
    {K::LabelButton, 1045, "热流(管侧)", {34, 90, 45, 16}},
    {K::LabelButton, 1046, "热流量", {34, 113, 33, 16}},
    {K::LabelButton, 1047, "热出口", {33, 163, 32, 15}},
    {K::LabelButton, 1048, "热入口", {34, 136, 32, 15}},
    {K::LabelButton, 1049, "冷流量", {33, 202, 32, 15}},
    {K::LabelButton, 1050, "冷入口", {33, 227, 32, 15}},
    {K::LabelButton, 1051, "冷出口", {33, 252, 32, 15}},
    {K::LabelButton, 1052, "排管数", {163, 316, 32, 15}},
    {K::LabelButton, 1053, "Re(管侧)", {33, 277, 39, 15}},
    {K::LabelButton, 1054, "管长", {163, 271, 32, 15}},
    {K::LabelButton, 1055, "外径", {163, 226, 32, 15}},
    {K::LabelButton, 1056, "内径", {163, 181, 32, 15}},
    {K::LabelButton, 1057, "平均温差", {163, 136, 34, 15}},
    {K::LabelButton, 1058, "换热量", {163, 91, 32, 15}},
    {K::LabelButton, 1060, "冷流(壳侧)", {33, 183, 45, 16}},
    {K::LabelButton, 1061, "Re(壳侧)", {33, 302, 39, 15}},
    {K::LabelButton, 1062, "Nu(壳侧)", {33, 352, 39, 15}},
    {K::LabelButton, 1063, "Nu(管侧)", {33, 327, 39, 15}},
    {K::LabelButton, 1064, "换热面积", {224, 90, 35, 15}},
    {K::LabelButton, 1065, "总传热系数(计算)", {224, 136, 68, 15}},
    {K::LabelButton, 1066, "总传热系数(所需)", {223, 176, 68, 15}},
    {K::LabelButton, 1067, "拆流板数", {224, 222, 37, 15}},
    {K::LabelButton, 1068, "壁导热系数", {224, 270, 49, 15}},
    {K::LabelButton, 1069, "壁温", {224, 314, 39, 15}},
    // Units. The duty is written in watts, so its unit reads "W".
    {K::UnitButton, 1070, "kg/h", {117, 114, 22, 14}},
    {K::UnitButton, 1071, "℃", {117, 137, 22, 14}},
    {K::UnitButton, 1072, "℃", {118, 164, 22, 14}},
    {K::UnitButton, 1073, "kg/h", {117, 199, 22, 14}},
    {K::UnitButton, 1074, "℃", {117, 225, 22, 14}},
    {K::UnitButton, 1075, "℃", {117, 251, 22, 14}},
    {K::UnitButton, 1076, "W", {196, 114, 22, 14}},
    {K::UnitButton, 1077, "℃", {196, 159, 22, 14}},
    {K::UnitButton, 1078, "mm", {196, 204, 22, 14}},
    {K::UnitButton, 1079, "mm", {196, 249, 22, 14}},
    {K::UnitButton, 1080, "mm", {196, 294, 22, 14}},
    {K::UnitButton, 1081, "℃", {265, 333, 22, 14}},
    {K::UnitButton, 1082, "w/m2k", {265, 196, 26, 14}},
    {K::UnitButton, 1083, "w/mk", {264, 294, 22, 14}},
    {K::UnitButton, 1084, "w/m2k", {264, 157, 26, 14}},
    // Loss, volume and compactness: the page set.
    {K::Edit, 1085, "", {79, 384, 36, 12}, S::LockedAtStartup},   // Gt, tube-side loss
    {K::Edit, 1086, "", {79, 407, 36, 12}, S::LockedAtStartup},   // Ps, shell-side loss
    {K::Edit, 1087, "", {225, 384, 36, 12}, S::LockedAtStartup},  // shell volume V
    {K::Edit, 1089, "", {225, 407, 36, 12}, S::LockedAtStartup},  // compactness A/V
    {K::LabelButton, 1090, "体积", {161, 382, 39, 15}},
    {K::LabelButton, 1091, "紧凑度", {161, 405, 39, 15}},
    {K::LabelButton, 1092, "管侧损失", {33, 382, 39, 15}},
    {K::LabelButton, 1093, "壳侧损失", {33, 405, 39, 15}},
    // Mode buttons, frames, title.
    {K::ModeButton, 1094, "设计", {377, 243, 32, 11}},
    {K::ModeButton, 1095, "校核", {377, 274, 32, 11}},
    {K::GroupBox, 0, "选择参数区", {325, 223, 133, 82}},
    {K::Title, 0, "管壳式换热器可视化设计", {53, 15, 222, 39}},
};

constexpr int kLossFields[] = {1085, 1086};
constexpr int kVolumeFields[] = {1087, 1089};
constexpr int kPageSetFields[] = {1085, 1086, 1087, 1089};

// Design computes the hot flow and the tube diameters and reads both outlet temperatures;
// rating the other way round.
constexpr int kDesignResults[] = {1000, 1020, 1021};
constexpr int kOutletTemperatures[] = {1002, 1005};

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

}  // namespace second_app

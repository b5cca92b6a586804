#pragma once
// The dialog's edit fields, mode items and arrangement buttons, named once: the
// dialog takes its captions and units from here, the batch tool its column names,
// the calculation record its rows, the tests their lists. A field number that is
// not in this table fails to compile where it is looked up at compile time.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "second/calculation.h"

namespace second {

// The edit fields by what they hold, each its control number. Code names a field
// here; the table below gives its caption and units.
namespace field {
inline constexpr int hotFlow = 1000;                    // hot stream, tube side, kg/h
inline constexpr int hotInlet = 1001;                   // °C
inline constexpr int hotOutlet = 1002;                  // °C
inline constexpr int coldFlow = 1003;                   // cold stream, shell side, kg/h
inline constexpr int coldInlet = 1004;                  // °C
inline constexpr int coldOutlet = 1005;                 // °C
inline constexpr int duty = 1006;                       // heat duty, W
inline constexpr int meanTemperatureDifference = 1007;  // corrected log-mean difference, °C
inline constexpr int innerDiameter = 1020;              // tube inner diameter, mm
inline constexpr int outerDiameter = 1021;              // tube outer diameter, mm
inline constexpr int tubeLength = 1022;                 // mm
inline constexpr int tubeCount = 1023;                  // tubes in the bundle
inline constexpr int area = 1024;                       // heat-transfer area, m²
inline constexpr int calculatedCoefficient = 1025;      // overall coefficient from the film coefficients, W/(m²·K)
inline constexpr int baffleCount = 1026;
inline constexpr int wallConductivity = 1028;  // tube wall, W/(m·K)
inline constexpr int tubeReynolds = 1029;
inline constexpr int shellReynolds = 1030;
inline constexpr int tubeNusselt = 1031;
inline constexpr int shellNusselt = 1032;
inline constexpr int requiredCoefficient = 1033;  // overall coefficient the duty needs, W/(m²·K)
inline constexpr int wallTemperature = 1044;      // °C
inline constexpr int tubeSideLoss = 1085;         // tube-side mass velocity, kg/(m²·s)
inline constexpr int shellSideLoss = 1086;        // shell-side loss
inline constexpr int volume = 1087;               // shell volume, m³
inline constexpr int compactness = 1089;          // area per shell volume, m²/m³
}  // namespace field

struct FieldInfo {
    int id;                  // control number of the edit field
    int captionId;           // label button that carries its caption
    const char* caption;     // as the label button shows it
    int unitId;              // unit button beside it, 0 when none
    const char* unit;        // as the unit button shows it, "" when none
    const char* recordUnit;  // unit written in the calculation record ("" dimensionless)
};

// In control-number order, which is the order of the batch tool's columns and of a case file.
inline constexpr std::array<FieldInfo, 26> kFields{{
    {field::hotFlow, 1046, "热流量", 1070, "kg/h", "kg/h"},
    {field::hotInlet, 1048, "热入口", 1071, "℃", "℃"},
    {field::hotOutlet, 1047, "热出口", 1072, "℃", "℃"},
    {field::coldFlow, 1049, "冷流量", 1073, "kg/h", "kg/h"},
    {field::coldInlet, 1050, "冷入口", 1074, "℃", "℃"},
    {field::coldOutlet, 1051, "冷出口", 1075, "℃", "℃"},
    {field::duty, 1058, "换热量", 1076, "W", "W"},  // the duty is written in watts
    {field::meanTemperatureDifference, 1057, "平均温差", 1077, "℃", "℃"},
    {field::innerDiameter, 1056, "内径", 1078, "mm", "mm"},
    {field::outerDiameter, 1055, "外径", 1079, "mm", "mm"},
    {field::tubeLength, 1054, "管长", 1080, "mm", "mm"},
    {field::tubeCount, 1052, "排管数", 0, "", ""},
    {field::area, 1064, "换热面积", 0, "", "m²"},
    {field::calculatedCoefficient, 1065, "总传热系数(计算)", 1084, "w/m2k", "W/(m²·K)"},
    {field::baffleCount, 1067, "拆流板数", 0, "", ""},
    {field::wallConductivity, 1068, "壁导热系数", 1083, "w/mk", "W/(m·K)"},
    {field::tubeReynolds, 1053, "Re(管侧)", 0, "", ""},
    {field::shellReynolds, 1061, "Re(壳侧)", 0, "", ""},
    {field::tubeNusselt, 1063, "Nu(管侧)", 0, "", ""},
    {field::shellNusselt, 1062, "Nu(壳侧)", 0, "", ""},
    {field::requiredCoefficient, 1066, "总传热系数(所需)", 1082, "w/m2k", "W/(m²·K)"},
    {field::wallTemperature, 1069, "壁温", 1081, "℃", "℃"},
    {field::tubeSideLoss, 1092, "管侧损失", 0, "", "kg/(m²·s)"},
    {field::shellSideLoss, 1093, "壳侧损失", 0, "", ""},
    {field::volume, 1090, "体积", 0, "", "m³"},
    {field::compactness, 1091, "紧凑度", 0, "", "m²/m³"},
}};

// The index of the field in kFields; −1 for any other number.
constexpr int fieldIndex(int id)
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The field with this control number; nullptr for any other number.
constexpr const FieldInfo* findField(int id)
{
    const int i = fieldIndex(id);
    return i < 0 ? nullptr : &kFields[static_cast<std::size_t>(i)];
}

// The field, looked up at compile time where the number is a constant: an unknown
// number does not compile.
consteval const FieldInfo& fieldInfo(int id)
{
    const int i = fieldIndex(id);
    if (i < 0)
        throw "not an edit field";  // not a constant expression: a compile error
    return kFields[static_cast<std::size_t>(i)];
}

constexpr bool isEditField(int id) { return fieldIndex(id) >= 0; }

// Whether a label button carries a field's caption or a unit button its unit.
constexpr bool carriesFieldText(int buttonId)
{
    for (const FieldInfo& f : kFields)
        if (f.captionId == buttonId || (f.unitId != 0 && f.unitId == buttonId))
            return true;
    return false;
}

// That caption or unit; nullptr for any other number.
constexpr const char* captionOfButton(int buttonId)
{
    for (const FieldInfo& f : kFields) {
        if (f.captionId == buttonId)
            return f.caption;
        if (f.unitId != 0 && f.unitId == buttonId)
            return f.unit;
    }
    return nullptr;
}

// Mode list items (item 0 design, item 1 rating) and their words in the batch tool
// and case files.
inline constexpr std::array<const char*, 2> kModeItems{"设计", "校核"};
inline constexpr const char* kNoneWord = "none";

// Arrangement radio buttons.
struct ArrangementButton {
    int id;
    const char* caption;
    Arrangement arrangement;
};
inline constexpr std::array<ArrangementButton, 2> kArrangementButtons{{
    {1016, "顺流", Arrangement::Aligned},
    {1017, "叉流", Arrangement::Staggered},
}};

// "设计", "校核" or "none"; and back (nothing for any other word).
const char* modeWord(Mode mode);
std::optional<Mode> modeFromWord(std::string_view word);
// "1016", "1017" or "none"; and back.
const char* arrangementWord(Arrangement arrangement);
std::optional<Arrangement> arrangementFromWord(std::string_view word);
// The caption of the radio button, "" for none.
const char* arrangementCaption(Arrangement arrangement);

// The fields a click reads in each mode, in the order it reads them.
std::span<const int> fieldsRead(Mode mode);

// Every field a click can write in either mode, in control-number order.
std::span<const int> fieldsWritten();

}  // namespace second

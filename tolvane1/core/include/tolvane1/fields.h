#pragma once
// The window's fields, defined once: every input and result field's name, its Chinese
// caption (the label's words without padding blanks or unit) and its unit. The
// calculations, the window, the batch tool, the records and the tests all take names
// and captions from here; a name is written as field::txtQ1, so a misspelt one does
// not compile.

#include <array>
#include <string>
#include <string_view>

#include "tolvane1/calculation.h"

namespace tolvane1 {

namespace field {
// Inputs, in the order the calculations read them.
inline constexpr std::string_view Txttin = "Txttin";
inline constexpr std::string_view txtTw = "txtTw";
inline constexpr std::string_view txtu = "txtu";
inline constexpr std::string_view txtw = "txtw";
inline constexpr std::string_view txtL1 = "txtL1";
inline constexpr std::string_view txtd1 = "txtd1";
inline constexpr std::string_view txtb = "txtb";
inline constexpr std::string_view txtb1 = "txtb1";
inline constexpr std::string_view txtb2 = "txtb2";
inline constexpr std::string_view Combo1 = "Combo1";
inline constexpr std::string_view Combo2 = "Combo2";
// Results.
inline constexpr std::string_view txtR1_ping = "txtR1_ping";
inline constexpr std::string_view txtR2_ping = "txtR2_ping";
inline constexpr std::string_view txtQ1 = "txtQ1";
inline constexpr std::string_view txtQ_lv = "txtQ_lv";
inline constexpr std::string_view txtQ_rate = "txtQ_rate";
inline constexpr std::string_view txtt_out = "txtt_out";
inline constexpr std::string_view txtt01 = "txtt01";
inline constexpr std::string_view Txtt02 = "Txtt02";
inline constexpr std::string_view txtt03 = "txtt03";
inline constexpr std::string_view txtt1 = "txtt1";
inline constexpr std::string_view txtt2 = "txtt2";
inline constexpr std::string_view txtt3 = "txtt3";
inline constexpr std::string_view txtt1p = "txtt1p";
inline constexpr std::string_view txtt2p = "txtt2p";
inline constexpr std::string_view txtt3p = "txtt3p";
}  // namespace field

struct FieldInfo {
    std::string_view name;
    std::string_view caption;  // e.g. "热空气进口温度"
    std::string_view unit;     // e.g. "℃"; empty for the material lists
};

struct InputFieldInfo : FieldInfo {
    std::string FieldTexts::*text;  // where FieldTexts keeps the field's text
};

// The eleven inputs in the window's reading order (nine edit fields, two lists).
inline constexpr std::array<InputFieldInfo, 11> kInputFields = {{
    {{field::Txttin, "热空气进口温度", "℃"}, &FieldTexts::Txttin},
    {{field::txtTw, "外界环境温度", "℃"}, &FieldTexts::txtTw},
    {{field::txtu, "管内热空气流速", "m/s"}, &FieldTexts::txtu},
    {{field::txtw, "外界环境风速度", "m/s"}, &FieldTexts::txtw},
    {{field::txtL1, "管道的长度", "m"}, &FieldTexts::txtL1},
    {{field::txtd1, "管道内直径", "m"}, &FieldTexts::txtd1},
    {{field::txtb, "钢管壁厚度", "m"}, &FieldTexts::txtb},
    {{field::txtb1, "内保温层厚度", "m"}, &FieldTexts::txtb1},
    {{field::txtb2, "外保温层厚度", "m"}, &FieldTexts::txtb2},
    {{field::Combo1, "内保温层材料种类", ""}, &FieldTexts::Combo1},
    {{field::Combo2, "外保温层材料种类", ""}, &FieldTexts::Combo2},
}};

// The fifteen results in the order the cooling-pipe calculation writes them.
inline constexpr std::array<FieldInfo, 15> kResultFields = {{
    {field::txtR1_ping, "内保温层材料平均导热系数", "W/(m·K)"},
    {field::txtR2_ping, "外保温层材料平均导热系数", "W/(m·K)"},
    {field::txtQ1, "管道的总热损失量", "W"},
    {field::txtQ_lv, "管道的散热损失率", "%"},
    {field::txtQ_rate, "管道平均散热损失", "W/m"},
    {field::txtt_out, "管道出口端热空气温度", "℃"},
    {field::txtt01, "管道入口端内保温层内壁温度", "℃"},
    {field::Txtt02, "管道入口端内外保温层分界面温度", "℃"},
    {field::txtt03, "管道入口端外保温层外表面温度", "℃"},
    {field::txtt1, "管道出口端内保温层内壁温度", "℃"},
    {field::txtt2, "管道出口端内外保温层分界面温度", "℃"},
    {field::txtt3, "管道出口端外保温层外表面温度", "℃"},
    {field::txtt1p, "内壁面平均温度", "℃"},
    {field::txtt2p, "分界面平均温度", "℃"},
    {field::txtt3p, "外表面平均温度", "℃"},
}};

// The entry of an input or result field; nullptr for any other name.
const InputFieldInfo* findInputField(std::string_view name);
const FieldInfo* findResultField(std::string_view name);

// The text of input field `name` in `in`; nullptr for a name that is no input.
std::string* inputText(FieldTexts& in, std::string_view name);

// "热空气进口温度（℃）": caption with the unit in full-width parentheses (the caption
// alone when the field has no unit).
std::string captionWithUnit(const FieldInfo& f);

}  // namespace tolvane1

// The layout table of the main window: one row per control with its rectangle,
// tab position, caption, font and colours. Behaviour lives in pipe_window.cpp.
#include "pipe_window_layout.h"

#include <QApplication>
#include <QFont>
#include <QString>

#include "tolvane1/fields.h"
#include "tolvane1/materials.h"

namespace tolvane1::app {

namespace {

constexpr FontSpec kButtonFont{"宋体", 12, true};
constexpr FontSpec kExitFont{"宋体", 14.25, true};
constexpr FontSpec kTitleFont{"隶书", 15, true};
// The lists are 113 px wide, of which the drop-down arrow takes about 20: at the
// window's 9 pt the longest entry, "保温材料石棉(580)", would lose its first
// characters. At 7.5 pt (10 px) every entry shows whole.
constexpr FontSpec kListFont{"宋体", 7.5, false};

// name, kind, left, top, width, height (twips), TabIndex, caption, font, colour, field background.
// Fields and lists are named from the core's field table, so a misspelt name does not compile.
constexpr ControlSpec kControls[] = {
    // Inputs: the material lists and the nine input fields with their labels.
    {"Label16", Kind::Label, 0, 0, 2175, 615, 33,
     "                                                   内保温层材料种类"},
    {field::Combo1.data(), Kind::List, 2280, 240, 1695, 300, 2, "", kListFont},
    {"Label17", Kind::Label, 0, 600, 2175, 855, 34,
     "                                                   外保温层材料种类"},
    {field::Combo2.data(), Kind::List, 2280, 840, 1695, 300, 3, "", kListFont},
    {"Label7", Kind::Label, 120, 1560, 2295, 375, 15, "热空气进口温度（℃）"},
    {field::Txttin.data(), Kind::Field, 2280, 1440, 1695, 495, 16},
    {"Label8", Kind::Label, 120, 2280, 1815, 255, 17, "外界环境温度（℃）"},
    {field::txtTw.data(), Kind::Field, 2280, 2160, 1695, 375, 18},
    {"Label9", Kind::Label, 120, 2880, 1935, 495, 19, "管内热空气流速（m/s）"},
    {field::txtu.data(), Kind::Field, 2280, 2760, 1695, 375, 20},
    {"Label10", Kind::Label, 120, 3480, 2055, 375, 21, "外界环境风速度（m/s）"},
    {field::txtw.data(), Kind::Field, 2280, 3360, 1695, 375, 22},
    {"Label11", Kind::Label, 120, 4080, 2055, 375, 23, "管道的长度（m）"},
    {field::txtL1.data(), Kind::Field, 2280, 3960, 1695, 375, 24},
    {"Label12", Kind::Label, 120, 4680, 2055, 375, 25, "管道内直径（m）"},
    {field::txtd1.data(), Kind::Field, 2280, 4560, 1695, 375, 26},
    {"Label13", Kind::Label, 120, 5280, 2055, 375, 27, "钢管壁厚度（m）"},
    {field::txtb.data(), Kind::Field, 2280, 5160, 1695, 375, 28},
    {"Label14", Kind::Label, 120, 5880, 2055, 375, 29, "内保温层厚度（m）"},
    {field::txtb1.data(), Kind::Field, 2280, 5760, 1695, 375, 30},
    {"Label15", Kind::Label, 120, 6480, 2055, 375, 31, "外保温层厚度（m）"},
    {field::txtb2.data(), Kind::Field, 2280, 6360, 1695, 375, 32},

    // Results: fifteen fields with their labels.
    {"Label25", Kind::Label, 4320, 600, 2055, 375, 46, "管道入口端内保温层内壁温度 （℃）"},
    {field::txtt01.data(), Kind::Field, 6600, 480, 1455, 495, 37},
    {"Label26", Kind::Label, 4320, 1440, 2055, 375, 47, "管道入口端内外保温层分界面温度（℃）"},
    {field::Txtt02.data(), Kind::Field, 6600, 1320, 1455, 495, 38},
    {"Label27", Kind::Label, 4320, 2400, 2175, 375, 48, "管道入口端外保温层外表面温度（℃）"},
    {field::txtt03.data(), Kind::Field, 6600, 2280, 1455, 495, 39},
    {"Label1", Kind::Label, 8160, 600, 2055, 375, 8, "管道出口端内保温层内壁温度（℃）"},
    {field::txtt1.data(), Kind::Field, 10320, 480, 1455, 495, 4},
    {"Label2", Kind::Label, 8160, 1440, 2175, 375, 9, "管道出口端内外保温层分界面温度（℃）"},
    {field::txtt2.data(), Kind::Field, 10320, 1320, 1455, 495, 5},
    {"Label3", Kind::Label, 8160, 2400, 2175, 375, 10, "管道出口端外保温层外表面温度（℃）"},
    {field::txtt3.data(), Kind::Field, 10320, 2280, 1455, 495, 6},
    {"Label22", Kind::Label, 12120, 720, 1935, 255, 41, "内壁面平均温度（℃）"},
    {field::txtt1p.data(), Kind::Field, 14160, 480, 1095, 495, 40},
    {"Label23", Kind::Label, 12120, 1440, 1935, 255, 42, "分界面平均温度（℃）"},
    {field::txtt2p.data(), Kind::Field, 14160, 1320, 1095, 495, 43},
    {"Label24", Kind::Label, 12120, 2400, 1935, 255, 44, "外表面平均温度（℃）"},
    {field::txtt3p.data(), Kind::Field, 14160, 2280, 1095, 495, 45},
    {"Label6", Kind::Label, 8160, 3360, 1935, 375, 14, "管道出口端热空气温度（℃）"},
    {field::txtt_out.data(), Kind::Field, 10320, 3240, 1455, 495, 13},
    {"Label4", Kind::Label, 4800, 4320, 2055, 375, 11, "管道的总热损失量                   （W）"},
    {field::txtQ1.data(), Kind::Field, 6600, 4200, 1455, 495, 7, "", {}, TextColour::Default, FieldBackground::White},
    {"Label5", Kind::Label, 4800, 5400, 1935, 375, 12, "管道平均散热损失                 （W/m）"},
    {field::txtQ_rate.data(), Kind::Field, 6600, 5280, 1455, 495, 36},
    {"Label29", Kind::Label, 4560, 3360, 1935, 375, 53, "管道的散热损失率（%）"},
    {field::txtQ_lv.data(), Kind::Field, 6600, 3240, 1455, 495, 52},
    {"Label30", Kind::Label, 8160, 4200, 1935, 495, 55, "内保温层材料平均导热系数（W/(m.K)）"},
    {field::txtR1_ping.data(), Kind::Field, 10320, 4080, 1455, 495, 56},
    {"Label31", Kind::Label, 8160, 5280, 1815, 495, 57, "外保温层材料平均导热系数（W/(m.K)）"},
    {field::txtR2_ping.data(), Kind::Field, 10320, 5280, 1455, 495, 58},

    // Buttons.
    {"cmdCommand1", Kind::Button, 4920, 6720, 2895, 735, 0, "进出口温度不同双层  （单层）保温计算", kButtonFont},
    {"cmdCommand3", Kind::Button, 9120, 6720, 2655, 735, 54, "进出口温度相同双层 （单层）保温计算", kButtonFont},
    {"cmdCommand4", Kind::Button, 13080, 6720, 1335, 735, 1, "退 出", kExitFont},

    // Titles.
    {"Label18", Kind::StackedLabel, 4320, 3960, 375, 1935, 35, "计算结果输出", kTitleFont, TextColour::Highlight},
    {"Label20", Kind::Label, 360, 7080, 3135, 375, 49, "工程计算参数输入", kTitleFont, TextColour::Highlight},
    {"Label21", Kind::StackedLabel, 12840, 2880, 735, 3015, 50, "Tolvane", {"隶书", 24, true}},
    // clang-format off
    {"Label28", Kind::StackedLabel, 14160, 3360, 375, 2055, 51, "Maravel", {"华文新魏", 15, true}, TextColour::ActiveTitle},
    // clang-format on
};

// The frame around the results and the separator of the input column.
constexpr LineSpec kLines[] = {
    {"Line1", 4200, 120, 15600, 120},   {"Line2", 4200, 120, 4200, 6000}, {"Line3", 4200, 6000, 15600, 6000},
    {"Line4", 15600, 120, 15600, 6000}, {"Line5", 4080, 0, 4080, 7920},
};

// The material texts are the core's, which compares them.
constexpr const char* kInnerMaterials[] = {kInnerMaterialText.data()};
constexpr const char* kOuterMaterials[] = {
    kOuterMaterialTexts[0].data(),
    kOuterMaterialTexts[1].data(),
    kOuterMaterialTexts[2].data(),
};
constexpr ListItems kListItems[] = {
    {field::Combo1.data(), kInnerMaterials},
    {field::Combo2.data(), kOuterMaterials},
};

}  // namespace

std::span<const ControlSpec> controls() { return kControls; }
std::span<const LineSpec> lines() { return kLines; }
std::span<const ListItems> listItems() { return kListItems; }

void installFonts()
{
    // Without a mapping these face names fall back to a Latin sans face that
    // shows Chinese as boxes. Song maps to the Ming face, the two brush faces to
    // the Kai face.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN")});
    QFont::insertSubstitutions(QStringLiteral("隶书"), {QStringLiteral("AR PL UKai CN")});
    QFont::insertSubstitutions(QStringLiteral("华文新魏"), {QStringLiteral("AR PL UKai CN")});
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
}

}  // namespace tolvane1::app

#include "second/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/record_html.h"
#include "common/round_trip.h"
#include "common/version.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/schematic.h"

namespace second {
namespace {

namespace rec = common::record;

std::string num(double v) { return writeField(v); }

std::string svgNum(double v)
{
    std::string s = common::fixedText(v, 3);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string colour(const Rgb& c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
    return buf;
}

std::string caption(int id)
{
    const FieldInfo* f = findField(id);
    return f ? f->caption : std::to_string(id);
}
// The unit as a record writes it; "—" for a number without one.
std::string unit(int id)
{
    const FieldInfo* f = findField(id);
    return f && *f->recordUnit ? f->recordUnit : "—";
}

std::string modeText(Mode m) { return m == Mode::None ? "未选择（计算不进行）" : modeWord(m); }

// The radio button's caption and number, e.g. "顺流（1016）".
std::string arrangementText(Arrangement a)
{
    if (a == Arrangement::None)
        return "未选择";
    return std::string(arrangementCaption(a)) + "（" + arrangementWord(a) + "）";
}

std::string readNote(const FieldReading& r) { return readingNote(r); }

std::string inputsSection(const Outcome& r)
{
    std::string out = rec::heading("输入");
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> marked;
    for (const FieldRead& f : r.reads) {
        rows.push_back(
            {caption(f.id), std::to_string(f.id), f.text, num(f.reading.value), unit(f.id), readNote(f.reading)});
        if (!f.reading.wholeNumber)
            marked.push_back(caption(f.id) + "（" + std::to_string(f.id) + "）按 " + num(f.reading.value) + " 计算");
    }
    out += rec::table({"名称", "编号", "输入文本", "计算所用数值", "单位", "说明"}, rows, "inputs");
    out += rec::paragraph("文本只取前 9 个字符，从开头读出最长的数字；没有数字的文本按 0 计算。", "note");
    if (!marked.empty()) {
        std::string list;
        for (const std::string& m : marked)
            list += (list.empty() ? "" : "；") + m;
        out += rec::paragraph("以下输入的文本不全是数字：" + list + "。", "fault");
    }
    return out;
}

std::string propertiesSection(const BestPointDetail& d)
{
    std::string out = rec::heading("水的物性（按 10 ℃ 分档查表）");
    out += rec::table(
        {"位置", "温度（℃）", "λ（W/(m·K)）", "ν（m²/s）", "μ（Pa·s）", "Pr"},
        {
            {"管侧（热流，平均温度）", num(d.Thm), num(d.hot.lambda), num(d.hot.nu), num(d.hot.mu), num(d.hot.pr)},
            {"壳侧（冷流，平均温度）", num(d.Tcm), num(d.cold.lambda), num(d.cold.nu), "—", num(d.cold.pr)},
            {"管壁（壁温）", num(d.tw), "—", "—", num(d.wall.mu), num(d.wall.pr)},
        },
        "properties");
    return out;
}

std::string heatTransferSection(const BestPointDetail& d)
{
    std::string out = rec::heading("传热计算（最优点）");
    out += rec::keyValueTable(
        {
            {"Re(管侧)", num(d.Ret)},
            {"Nu(管侧)", num(d.Nut)},
            {"管侧膜系数 ht（W/(m²·K)）", num(d.ht)},
            {"Re(壳侧)", num(d.Res)},
            {"Nu(壳侧)", num(d.Nus)},
            {"壳侧膜系数 hs（W/(m²·K)）", num(d.hs)},
            {"壁温 tw（℃）", num(d.tw)},
            {"由膜系数算得的壁温 twc（℃）", num(d.twc)},
            {"|tw − twc| / twc", num(d.wallDeviation)},
            {"壁温校核（< 0.05）", d.wallDeviation < kWallCheckTolerance ? "通过" : "未通过"},
        },
        "heat-transfer");
    return out;
}

std::string searchSection(const Outcome& r)
{
    std::string out = rec::heading("搜索");
    std::vector<std::pair<std::string, std::string>> rows;
    if (r.mode == Mode::Design) {
        rows.push_back({"搜索范围", "内径 10…150 mm，外径 内径+10…200 mm，壁温 20…100 ℃"});
        rows.push_back({"(内径, 外径) 组合数", std::to_string(r.stats.sweeps)});
    } else {
        rows.push_back({"搜索范围", "热出口 20…80 ℃，壁温 20…100 ℃"});
        rows.push_back({"热出口温度步数", std::to_string(r.stats.sweeps)});
    }
    rows.push_back({"搜索点数", std::to_string(r.stats.points)});
    rows.push_back({"通过壁温校核的点数", std::to_string(r.stats.passingPoints)});
    const double start = r.mode == Mode::Design ? kDesignStartDeviation : kRatingStartDeviation;
    rows.push_back({"偏差初值", num(start)});
    if (r.designBest) {
        rows.push_back({"最优偏差 |(Ureq − Ucal)/Ucal|", num(r.designRunnersUp.front().deviation)});
        rows.push_back({"最优点", "内径 " + num(r.designBest->di) + " mm，外径 " + num(r.designBest->do_) +
                                      " mm，壁温 " + num(r.designBest->tw) + " ℃"});
    } else if (r.ratingBest) {
        rows.push_back({"最优偏差 |(Qd − Qcal)/Qcal|", num(r.ratingRunnersUp.front().deviation)});
        rows.push_back({"最优点", "热出口 " + num(r.ratingBest->Tho) + " ℃，壁温 " + num(r.ratingBest->tw) + " ℃"});
    } else {
        rows.push_back({"最优点", "无"});
    }
    out += rec::keyValueTable(rows, "search");
    return out;
}

std::string resultsSection(const Outcome& r, const RecordContext& context)
{
    std::string out = rec::heading(r.noSolution ? "写入的内容" : "计算结果");
    std::vector<std::vector<std::string>> rows;
    for (const FieldWrite& w : r.writes)
        rows.push_back({caption(w.id), std::to_string(w.id), w.text, unit(w.id), ""});
    // Fields this click left alone keep an earlier click's text in the window.
    for (const auto& [field, text] : context.earlierResults) {
        const int id = field;  // a plain name for the lambda: clang 14 cannot capture a binding
        const bool written =
            std::any_of(r.writes.begin(), r.writes.end(), [&](const FieldWrite& w) { return w.id == id; });
        if (!written && !text.empty())
            rows.push_back({caption(id), std::to_string(id), text, unit(id), "上一次计算的结果"});
    }
    out += rec::table({"名称", "编号", "文本", "单位", "说明"}, rows, "results");
    out += rec::paragraph(
        "数值按对话框中显示的文本列出（10 位有效数字）；空文本表示该栏被清空；"
        "说明为“上一次计算的结果”的一栏不是本次计算写出的。",
        "note");
    return out;
}

std::string runnersUpSection(const Outcome& r)
{
    std::string out = rec::heading("备选方案（偏差最小的十个）");
    std::vector<std::vector<std::string>> rows;
    int rank = 0;
    for (const std::vector<double>& values : runnersUpValues(r)) {
        rows.push_back({std::to_string(++rank)});
        for (double v : values)
            rows.back().push_back(num(v));
    }
    if (r.mode == Mode::Design) {
        out += rec::table(
            {"名次", "内径（mm）", "外径（mm）", "壁温（℃）", "Ucal（W/(m²·K)）", "Ureq（W/(m²·K)）", "偏差"}, rows,
            "runners-up");
    } else {
        out += rec::table({"名次", "热出口（℃）", "壁温（℃）", "Qcal（W）", "Qd（W）", "偏差"}, rows, "runners-up");
    }
    return out;
}

}  // namespace

std::string tubeSheetSvg(const std::vector<DrawPrimitive>& drawing, int clientWidth)
{
    const int x0 = clientWidth - kSchematicSize;
    int height = kSchematicSize;
    for (const DrawPrimitive& p : drawing)
        height = std::max(height, std::min(p.bottom, kClientHeight));
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kSchematicSize) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"" + std::to_string(x0) + " 0 " +
                      std::to_string(kSchematicSize) + " " + std::to_string(height) + "\">\n";
    for (const DrawPrimitive& p : drawing) {
        if (p.right <= p.left || p.bottom <= p.top)
            continue;  // nothing to stroke, as on screen
        const std::string paint = "fill=\"" + (p.brush ? colour(*p.brush) : std::string("none")) + "\" stroke=\"" +
                                  colour(p.pen) + "\" stroke-width=\"1\"";
        // The stroke runs through the centres of the edge pixels.
        const double l = p.left + 0.5, t = p.top + 0.5, r = p.right - 0.5, b = p.bottom - 0.5;
        const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        switch (p.kind) {
        case DrawPrimitive::Kind::Rect:
            out += "<rect x=\"" + svgNum(l) + "\" y=\"" + svgNum(t) + "\" width=\"" + svgNum(r - l) + "\" height=\"" +
                   svgNum(b - t) + "\" " + paint + "/>\n";
            break;
        case DrawPrimitive::Kind::Ellipse:
            out += "<ellipse cx=\"" + svgNum(cx) + "\" cy=\"" + svgNum(cy) + "\" rx=\"" + svgNum(rx) + "\" ry=\"" +
                   svgNum(ry) + "\" " + paint + "/>\n";
            break;
        case DrawPrimitive::Kind::Arc: {
            // Angles of the radials through the start and end points, counter-clockwise
            // on the screen from 3 o'clock, as the dialog's painter takes them.
            const double bx = (double(p.left) + p.right) / 2, by = (double(p.top) + p.bottom) / 2;
            const double bw = (double(p.right) - p.left) / 2, bh = (double(p.bottom) - p.top) / 2;
            const double a0 = std::atan2(-(p.yStart - by) / bh, (p.xStart - bx) / bw);
            double span = std::atan2(-(p.yEnd - by) / bh, (p.xEnd - bx) / bw) - a0;
            while (span <= 0)
                span += 2 * std::numbers::pi;
            auto at = [&](double a) { return svgNum(cx + rx * std::cos(a)) + " " + svgNum(cy - ry * std::sin(a)); };
            const std::string radii = svgNum(rx) + " " + svgNum(ry);
            std::string d = "M " + at(a0);
            if (span >= 2 * std::numbers::pi - 1e-12) {  // the whole ellipse: two halves
                d += " A " + radii + " 0 0 0 " + at(a0 + std::numbers::pi);
                d += " A " + radii + " 0 0 0 " + at(a0);
            } else {
                d += " A " + radii + " 0 " + (span > std::numbers::pi ? "1" : "0") + " 0 " + at(a0 + span);
            }
            out += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour(p.pen) + "\" stroke-width=\"1\"/>\n";
            break;
        }
        }
    }
    out += "</svg>\n";
    return out;
}

std::string recordHtml(const Outcome& r, std::string_view date, const RecordContext& context)
{
    std::string out =
        rec::recordBegin("管壳式换热器计算书", "second", common::kVersion, date, context.fields, context.caseName);
    out += rec::heading("计算方式");
    out += rec::keyValueTable({{"计算方式", modeText(r.mode)}, {"管子排列", arrangementText(r.arrangement)}}, "mode");
    if (r.mode == Mode::None) {
        out += rec::paragraph("计算方式一栏没有选中“设计”或“校核”，点击“计算”不做任何计算。", "fault");
        out += rec::recordEnd();
        return out;
    }
    out += inputsSection(r);
    if (r.noSolution)
        out += rec::paragraph(std::string("未得到计算结果：") + noSolutionMessage(), "fault");
    if (r.detail) {
        out += propertiesSection(*r.detail);
        out += heatTransferSection(*r.detail);
    }
    out += searchSection(r);
    out += resultsSection(r, context);
    out += runnersUpSection(r);
    // A click without a result draws no tube sheet.
    if (r.drawing && !r.noSolution) {
        out += rec::heading("管板示意图（四分之一管板，" + arrangementText(r.arrangement) + "）");
        out += tubeSheetSvg(*r.drawing, r.clientWidth);
    }
    out += rec::recordEnd();
    return out;
}

}  // namespace second

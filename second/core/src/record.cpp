/*
 * Turns a finished Outcome into a calculation record, as a document, as HTML or, for the tube
 * sheet alone, as SVG. recordDocument creates the document and passes it through the section
 * functions, which append to it, so the order of the calls is the order on the page. The sections
 * print values already held in the Outcome and run no search. Sections whose data is absent are
 * left out, and a click without a mode ends the record early. The HTML and SVG functions wrap the
 * same builders, so their content cannot drift from the document's.
 */
#include "second/record.h"

#include <algorithm>
#include <cmath>

#include "common/record_document.h"
#include "common/round_trip.h"
#include "common/version.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/schematic.h"

namespace second {
namespace {

namespace rec = common::record;

std::string num(double v) { return writeField(v); }
// A quantity no field shows (a film coefficient, a property, a deviation).
std::string derived(double v) { return rec::derivedNumber(v); }

rec::Colour colour(const Rgb& c) { return {c.r, c.g, c.b}; }

std::string caption(int id)
{
    // A number without a field entry is shown as the number itself, so an unknown field still has
    // a caption.
    const FieldInfo* f = findField(id);
    return f ? f->caption : std::to_string(id);
}
// The unit as a record writes it; "—" for a number without one.
std::string unit(int id)
{
    // The pointer is tested before recordUnit is read. An unknown field and a field with an empty
    // unit both get the dash.
    const FieldInfo* f = findField(id);
    return f && *f->recordUnit ? f->recordUnit : "—";
}

std::string modeText(Mode m) { return m == Mode::None ? "未选择（计算不进行）" : modeWord(m); }

// The radio button's caption, e.g. "顺流".
std::string arrangementText(Arrangement a)
{
    if (a == Arrangement::None)
        return "未选择";
    return arrangementCaption(a);
}

std::string readNote(const FieldReading& r) { return readingNote(r); }

void inputsSection(rec::Document& doc, const Outcome& r)
{
    doc.heading("输入");
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> marked;
    for (const FieldRead& f : r.reads) {
        rows.push_back(
            {caption(f.id), std::to_string(f.id), f.text, num(f.reading.value), unit(f.id), readNote(f.reading)});
        // The value was read from part of the text or from none of it. For example, 12abc counts
        // as 12 by the rule in the note below the table, and the field is then named in the fault
        // paragraph with the value used.
        if (!f.reading.wholeNumber)
            marked.push_back(caption(f.id) + " 按 " + num(f.reading.value) + " 计算");
    }
    doc.table({{"名称", rec::ColumnKind::Caption},
               {"编号", rec::ColumnKind::Name},
               {"输入文本", rec::ColumnKind::Value},
               {"计算所用数值", rec::ColumnKind::Value},
               {"单位", rec::ColumnKind::Unit},
               {"说明", rec::ColumnKind::Note}},
              std::move(rows), "inputs");
    doc.paragraph("文本只取前 9 个字符，从开头读出最长的数字；没有数字的文本按 0 计算。", "note");
    if (!marked.empty()) {
        // The separator goes before every entry except the first, so two entries give one
        // separator and none trails.
        std::string list;
        for (const std::string& m : marked)
            list += (list.empty() ? "" : "；") + m;
        doc.paragraph("以下输入的文本不全是数字：" + list + "。", "fault");
    }
}

void propertiesSection(rec::Document& doc, const BestPointDetail& d)
{
    doc.heading("水的物性（按 10 ℃ 分档查表）");
    const auto value = rec::ColumnKind::Value;
    // The dashes stand for values the lookups do not supply: lookupCold gives no μ, and lookupWall
    // gives just μ and Pr. Rows are taken by band without interpolation, so a mean of 57 ℃ falls
    // in 50–60 and shows Pr 3.54.
    doc.table({{"位置", rec::ColumnKind::Caption},
               {"温度（℃）", value},
               {"λ（W/(m·K)）", value},
               {"ν（m²/s）", value},
               {"μ（Pa·s）", value},
               {"Pr", value}},
              {
                  {"管侧（热流，平均温度）", derived(d.Thm), derived(d.hot.lambda), derived(d.hot.nu),
                   derived(d.hot.mu), derived(d.hot.pr)},
                  {"壳侧（冷流，平均温度）", derived(d.Tcm), derived(d.cold.lambda), derived(d.cold.nu), "—",
                   derived(d.cold.pr)},
                  {"管壁（壁温）", derived(d.tw), "—", "—", derived(d.wall.mu), derived(d.wall.pr)},
              },
              "properties");
}

void heatTransferSection(rec::Document& doc, const BestPointDetail& d)
{
    doc.heading("传热计算（最优点）");
    // The wall check passes strictly below the tolerance, and a deviation that is not a number
    // compares false and shows as failed. The label spells out 0.05, so it has to change together
    // with kWallCheckTolerance.
    doc.keyValues(
        {
            {"Re(管侧)", derived(d.Ret)},
            {"Nu(管侧)", derived(d.Nut)},
            {"管侧膜系数 ht（W/(m²·K)）", derived(d.ht)},
            {"Re(壳侧)", derived(d.Res)},
            {"Nu(壳侧)", derived(d.Nus)},
            {"壳侧膜系数 hs（W/(m²·K)）", derived(d.hs)},
            {"壁温 tw（℃）", derived(d.tw)},
            {"由膜系数算得的壁温 twc（℃）", derived(d.twc)},
            {"|tw − twc| / twc", derived(d.wallDeviation)},
            {"壁温校核（< 0.05）", d.wallDeviation < kWallCheckTolerance ? "通过" : "未通过"},
        },
        "heat-transfer");
}

void searchSection(rec::Document& doc, const Outcome& r)
{
    doc.heading("搜索");
    std::vector<std::pair<std::string, std::string>> rows;
    // The else branch can stand for rating because recordDocument returns before this section when
    // no mode is chosen. The same sweeps counter means diameter pairs in design and hot outlet
    // steps in rating. The ranges are fixed text, so a change to the search limits must be
    // repeated here.
    if (r.mode == Mode::Design) {
        rows.push_back({"搜索范围", "内径 10…150 mm，外径 内径+10…200 mm，壁温 20…100 ℃"});
        rows.push_back({"(内径, 外径) 组合数", std::to_string(r.stats.sweeps)});
    } else {
        rows.push_back({"搜索范围", "热出口 20…80 ℃，壁温 20…100 ℃"});
        rows.push_back({"热出口温度步数", std::to_string(r.stats.sweeps)});
    }
    rows.push_back({"搜索点数", std::to_string(r.stats.points)});
    rows.push_back({"通过壁温校核的点数", std::to_string(r.stats.passingPoints)});
    // These are the same constants the runners-up lists are started with in collectClick.
    const double start = r.mode == Mode::Design ? kDesignStartDeviation : kRatingStartDeviation;
    rows.push_back({"偏差初值", derived(start)});
    // front() needs at least one row, so an Outcome with a best point must also carry its
    // runners-up. The first row is taken as the smallest deviation. Without a best point neither
    // list is touched.
    if (r.designBest) {
        rows.push_back({"最优偏差 |(Ureq − Ucal)/Ucal|", derived(r.designRunnersUp.front().deviation)});
        rows.push_back({"最优点", "内径 " + derived(r.designBest->di) + " mm，外径 " + derived(r.designBest->do_) +
                                      " mm，壁温 " + derived(r.designBest->tw) + " ℃"});
    } else if (r.ratingBest) {
        rows.push_back({"最优偏差 |(Qd − Qcal)/Qcal|", derived(r.ratingRunnersUp.front().deviation)});
        rows.push_back(
            {"最优点", "热出口 " + derived(r.ratingBest->Tho) + " ℃，壁温 " + derived(r.ratingBest->tw) + " ℃"});
    } else {
        rows.push_back({"最优点", "无"});
    }
    doc.keyValues(std::move(rows), "search");
}

void resultsSection(rec::Document& doc, const Outcome& r, const RecordContext& context)
{
    doc.heading(r.noSolution ? "写入的内容" : "计算结果");
    std::vector<std::vector<std::string>> rows;
    // Texts written by this click are listed even when empty, since an empty text means the field
    // was cleared.
    for (const FieldWrite& w : r.writes)
        rows.push_back({caption(w.id), std::to_string(w.id), w.text, unit(w.id), ""});
    // Fields this click left alone keep an earlier click's text in the window.
    for (const auto& [field, text] : context.earlierResults) {
        const int id = field;  // a plain name for the lambda: clang 14 cannot capture a binding
        // A field this click wrote is skipped here, so its earlier text cannot appear beside the
        // new one. Earlier texts that are empty are dropped, as they show nothing in the window.
        const bool written =
            std::any_of(r.writes.begin(), r.writes.end(), [&](const FieldWrite& w) { return w.id == id; });
        if (!written && !text.empty())
            rows.push_back({caption(id), std::to_string(id), text, unit(id), "上一次计算的结果"});
    }
    doc.table({{"名称", rec::ColumnKind::Caption},
               {"编号", rec::ColumnKind::Name},
               {"文本", rec::ColumnKind::Value},
               {"单位", rec::ColumnKind::Unit},
               {"说明", rec::ColumnKind::Note}},
              std::move(rows), "results");
    doc.paragraph(
        "数值按对话框中显示的文本列出（10 位有效数字）；空文本表示该栏被清空；"
        "说明为“上一次计算的结果”的一栏不是本次计算写出的。",
        "note");
}

void runnersUpSection(rec::Document& doc, const Outcome& r)
{
    doc.heading("备选方案（偏差最小的十个）");
    const auto value = rec::ColumnKind::Value;
    std::vector<std::vector<std::string>> rows;
    int rank = 0;
    for (const std::vector<double>& values : runnersUpValues(r)) {
        // The rank opens the row and the values follow in the order runnersUpValues gives them.
        // Design has 1 + 6 = 7 cells and rating 1 + 5 = 6, which must equal the number of headings
        // below.
        rows.push_back({std::to_string(++rank)});
        for (double v : values)
            rows.back().push_back(derived(v));
    }
    if (r.mode == Mode::Design) {
        doc.table({{"名次", value},
                   {"内径（mm）", value},
                   {"外径（mm）", value},
                   {"壁温（℃）", value},
                   {"Ucal（W/(m²·K)）", value},
                   {"Ureq（W/(m²·K)）", value},
                   {"偏差", value}},
                  std::move(rows), "runners-up");
    } else {
        doc.table({{"名次", value},
                   {"热出口（℃）", value},
                   {"壁温（℃）", value},
                   {"Qcal（W）", value},
                   {"Qd（W）", value},
                   {"偏差", value}},
                  std::move(rows), "runners-up");
    }
}

}  // namespace

rec::Drawing tubeSheetDrawing(const std::vector<DrawPrimitive>& drawing, int clientWidth)
{
    rec::Drawing out;
    // The same left edge that the schematic code uses for its square, so shapes keep their client
    // coordinates and the drawing's origin moves to them.
    out.x = clientWidth - kSchematicSize;
    out.width = kSchematicSize;
    out.height = kSchematicSize;
    for (const DrawPrimitive& p : drawing) {
        // The height starts at the square's size and grows to the lowest shape, but no shape can
        // push it past kClientHeight. With 12 tubes in the first row the shell radius is 25 * 11 +
        // 40 = 315, so the arc alone asks for a height of 315.
        out.height = std::max(out.height, std::min(p.bottom, kClientHeight));
        rec::Shape shape;
        // Whatever is neither Rect nor Ellipse becomes an Arc, so a new primitive kind needs its
        // own case here.
        shape.kind = p.kind == DrawPrimitive::Kind::Rect      ? rec::Shape::Kind::Rect
                     : p.kind == DrawPrimitive::Kind::Ellipse ? rec::Shape::Kind::Ellipse
                                                              : rec::Shape::Kind::Arc;
        shape.left = p.left, shape.top = p.top, shape.right = p.right, shape.bottom = p.bottom;
        shape.xStart = p.xStart, shape.yStart = p.yStart, shape.xEnd = p.xEnd, shape.yEnd = p.yEnd;
        shape.pen = colour(p.pen);
        // A primitive without a brush, such as the shell's arc, leaves the shape unfilled.
        if (p.brush)
            shape.brush = colour(*p.brush);
        out.shapes.push_back(shape);
    }
    return out;
}

std::string tubeSheetSvg(const std::vector<DrawPrimitive>& drawing, int clientWidth)
{
    return rec::drawingSvg(tubeSheetDrawing(drawing, clientWidth));
}

rec::Document recordDocument(const Outcome& r, std::string_view date, const RecordContext& context)
{
    rec::Document doc;
    doc.title = "管壳式换热器计算书";
    doc.program = "管壳式换热器可视化设计";
    doc.version = common::kVersion;
    doc.date = date;
    doc.fields = context.fields;
    doc.caseName = context.caseName;
    doc.heading("计算方式");
    doc.keyValues({{"计算方式", modeText(r.mode)}, {"管子排列", arrangementText(r.arrangement)}}, "mode");
    // The later sections treat whatever is not design as rating, so they must not be reached
    // without a mode.
    if (r.mode == Mode::None) {
        doc.paragraph("计算方式一栏没有选中“设计”或“校核”，点击“计算”不做任何计算。", "fault");
        return doc;
    }
    inputsSection(doc, r);
    if (r.noSolution) {
        doc.paragraph(std::string("未得到计算结果：") + noSolutionMessage(), "fault");
        // The cause the dialog names beside its message, from the texts the click read.
        FieldTexts texts;
        for (const FieldRead& f : r.reads)
            texts[f.id] = f.text;
        if (const std::string cause = noSolutionCause(texts, r.mode); !cause.empty())
            doc.paragraph("可能的原因：" + cause, "fault");
    }
    // Present when collectClick found a best point. The search and results sections below do not
    // depend on it and are written either way.
    if (r.detail) {
        propertiesSection(doc, *r.detail);
        heatTransferSection(doc, *r.detail);
    }
    searchSection(doc, r);
    resultsSection(doc, r, context);
    if (!runnersUpValues(r).empty())  // a click without a result has no runners-up to list
        runnersUpSection(doc, r);
    // A click without a result draws no tube sheet.
    if (r.drawing && !r.noSolution) {
        doc.heading("管板示意图（四分之一管板，" + arrangementText(r.arrangement) + "）");
        doc.drawing(tubeSheetDrawing(*r.drawing, r.clientWidth));
    }
    return doc;
}

std::string recordHtml(const Outcome& r, std::string_view date, const RecordContext& context)
{
    return rec::renderHtml(recordDocument(r, date, context));
}

}  // namespace second

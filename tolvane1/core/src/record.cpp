/*
 * Turns one calculation, with an optional thickness sizing, into a document of headings, tables,
 * charts and notes, and renders it as HTML. The section helpers append to one shared document, so
 * the order of calls is the order on the page. Result figures come from the field writes, the
 * details and the profile store rather than from a new calculation; only readings of the input
 * texts, ratios and the geometry at the answer are worked out here. Optional data is tested before
 * its section is called, and a section may rely on that test.
 */
#include "tolvane1/record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/record_document.h"
#include "common/round_trip.h"
#include "common/version.h"
#include "tolvane1/fields.h"
#include "tolvane1/materials.h"
#include "tolvane1/number_text.h"

namespace tolvane1 {

namespace record = common::record;
using common::roundTripText;

namespace {

const char* calculationTitle(CalculationKind k)
{
    return k == CalculationKind::EqualTemperature ? "进出口温度相同双层（单层）保温计算"
                                                  : "进出口温度不同双层（单层）保温计算";
}

// What the calculation reads from a field's text: the number as stored (single or
// double precision), or the reading fault.
std::string valueRead(std::string_view name, const std::string& text)
{
    if (name == field::Combo1)
        return "内层材料恒为硅酸铝";
    // The code runs from 1 to 3, so subtracting 1 gives the array index. Unlisted text shows the
    // third material, the one the calculation would use for it.
    if (name == field::Combo2)
        return std::string(kOuterMaterialTexts[outerMaterialCode(text) - 1]);
    // These two fields are read in double precision and the others in single, so the column shows
    // the rounding each number undergoes.
    const bool isDouble = name == field::txtL1 || name == field::txtu;
    const auto read = isDouble ? readDoubleText(text) : readSingleText(text);
    if (!read)
        return read.error() == FaultKind::Overflow ? "溢出" : "不是数值";
    // readSingleText returns the rounded float widened to double. Casting it back keeps the text
    // short: 0.1 prints as 0.1, not as the long decimal of the widened value.
    return isDouble ? roundTripText(*read) : roundTripText(static_cast<float>(*read));
}

// A result field as the window labels it.
std::string resultCaption(const std::string& name)
{
    // A name without an entry in the field table is shown as it stands, so the row is not lost.
    const FieldInfo* f = findResultField(name);
    return f ? std::string(f->caption) : name;
}

std::string outerLawText(int code)
{
    const LinearLaw law = asbestosLaw(code);
    return "λ2 = " + record::engineerNumber(roundTripText(law.a)) + " + " +
           record::engineerNumber(roundTripText(law.b)) + "·t_m";
}

// The rows a record shows of n: all when n <= limit, else `limit` rows spread evenly
// with the first and the last among them.
std::vector<std::size_t> thinnedIndices(std::size_t n, std::size_t limit)
{
    std::vector<std::size_t> idx;
    if (n <= limit) {
        for (std::size_t i = 0; i < n; ++i)
            idx.push_back(i);
        return idx;
    }
    // Integer division spreads the rows: n = 10 and limit = 4 give 0, 3, 6, 9. Since n exceeds
    // limit here, the step is above 1 and no index repeats. The limit must not be 1, which would
    // make the divisor zero.
    for (std::size_t j = 0; j < limit; ++j)
        idx.push_back(j * (n - 1) / (limit - 1));
    return idx;
}

// A profile value in the record's table: six significant digits, so that twelve
// columns fit across the page (the profile CSV keeps every digit).
std::string profileTableCell(const SegmentRow& row, std::size_t column)
{
    // The segment number stays a whole number; six significant digits would turn a long one into
    // exponent form.
    if (column == 0)
        return profileCell(row, 0);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, profileValue(row, column), std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(buf, r.ptr);
}

// The two totals a cooling record sets side by side, and why they differ.
void totalsSection(record::Document& doc, const ProfileStore& store, const Outcome& outcome)
{
    // The total is looked up among the fields actually written. Without that write, or without a
    // single segment, there is nothing to compare and the section is left out.
    const auto written = std::find_if(outcome.writes.begin(), outcome.writes.end(),
                                      [](const FieldWrite& w) { return w.field == field::txtQ1; });
    if (written == outcome.writes.end() || store.size() == 0)
        return;
    // strtod returns 0 for text without a number, and the test on Q below then drops the ratio
    // row.
    const double Q = std::strtod(written->text.c_str(), nullptr);
    // The store hands out the newest row at its last index even after thinning, so this running
    // sum covers the whole march.
    const double sum = store.at(store.size() - 1).qSum;
    std::vector<std::pair<std::string, std::string>> rows = {
        {"管道的总热损失量 Q（W）", written->text},
        {"逐段散热累计 Σq（W）", record::derivedNumber(sum, 2)},
    };
    // A zero or non-finite total would make the quotient meaningless; the two totals themselves
    // are still listed.
    if (Q != 0 && std::isfinite(Q) && std::isfinite(sum)) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, sum / Q, std::chars_format::fixed, 3);
        rows.push_back({"Σq / Q", std::string(buf, r.ptr)});
    }
    doc.heading("两种总散热量");
    doc.keyValues(rows, "totals");
    doc.paragraph(
        "Q 是窗口中“管道的总热损失量”一栏的数值：按进口流速，把空气在进口与出口各自携带的热量（密度与比热各按其温度"
        "取值）相减，进出口所计的空气量因而并不相同；Σq 按质量流量 G 把每段空气温降放出的热量逐段相加。两者算法不同，"
        "数值不必相等。",
        "note");
}

void profileSection(record::Document& doc, const ProfileStore& store)
{
    doc.heading("沿程分布");
    const std::size_t n = store.size();
    if (n == 0)
        return doc.paragraph("管道短于一个分段（0.5 m），没有分段。");

    // Chart: at most about 1000 points a series.
    record::Chart chart;
    chart.xLabel = "管长 x（m）";
    chart.yLabel = "温度（℃）";
    // The chart and the table thin the same n rows separately, each to its own limit, and both
    // keep the first and last row.
    const std::vector<std::size_t> chartRows = thinnedIndices(n, 1000);
    for (const ProfileChartLine& l : kProfileChartLines) {
        record::Series s{std::string(l.name), std::string(l.colour), {}, {}};
        for (std::size_t i : chartRows) {
            s.x.push_back(store.at(i).x - 0.5);  // the march belongs to the segment start
            s.y.push_back(profileValue(store.at(i), l.column));
        }
        chart.series.push_back(std::move(s));
    }
    doc.chart(std::move(chart));

    std::vector<record::Column> header;
    for (const ProfileColumn& c : kProfileColumns)
        header.push_back({profileHeading(c), record::ColumnKind::Value});
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::size_t> shown = thinnedIndices(n, kRecordProfileRows);
    for (std::size_t i : shown) {
        rows.emplace_back();
        for (std::size_t c = 0; c < kProfileColumns.size(); ++c)
            rows.back().push_back(profileTableCell(store.at(i), c));
    }
    // Compared with the segment count and not with n, because the store may itself have dropped
    // rows: a table showing all n rows can still be incomplete.
    if (shown.size() < std::size_t(store.segments()))
        doc.paragraph("表中列出 " + std::to_string(shown.size()) + " 段（共 " + std::to_string(store.segments()) +
                          " 段）：第一段、最后一段及其间均匀选取的各段。数值取 6 位有效数字；"
                          "沿程分布的 CSV 导出含全部分段与完整数值。",
                      "note");
    else
        doc.paragraph("数值取 6 位有效数字；沿程分布的 CSV 导出含完整数值。", "note");
    doc.table(std::move(header), std::move(rows), "profile");
}

// The criterion's caption, the limit and the unit: "管道入口端外保温层外表面温度 ≤ 50 ℃".
std::string limitText(const SizingRequest& req)
{
    const CriterionInfo criterion = criterionInfo(req.criterion);
    return criterion.caption + " ≤ " + record::engineerNumber(roundTripText(req.limit)) + " " + criterion.unit;
}

void sizingSection(record::Document& doc, const SizingRequest& req, const SizingResult& res)
{
    const CriterionInfo criterion = criterionInfo(req.criterion);
    const std::string& criterionName = criterion.caption;
    const std::string& unit = criterion.unit;
    // Any layer name other than txtb1 is captioned as the outer layer.
    const std::string layerCaption = req.layer == field::txtb1 ? "内保温层厚度" : "外保温层厚度";
    const std::string limitNumber = record::engineerNumber(roundTripText(req.limit));
    // An economic sizing may go without a limit; then there is no criterion to draw.
    const bool limited = !req.criterion.empty();
    std::vector<std::pair<std::string, std::string>> rows = {
        {"反算的保温层", layerCaption},
        {"计算", calculationTitle(req.calculation)},
        {"判据", limitText(req)},
        {"厚度网格", "0 至 " + req.max + " m，步长 " + req.step + " m"},
        {"已计算的网格点", std::to_string(res.points.size())},
    };
    if (req.economic) {
        // Index 2 is the criterion row, so this must come before the insertion at the front, which
        // shifts every row down by one. It also replaces the limit text built above, which means
        // nothing when no criterion was given.
        rows[2].second = limited ? "年费用最小，且 " + limitText(req) : "年费用最小（不设限值）";
        rows.insert(rows.begin(), {"反算方法", "经济厚度（年费用最小）"});
    }
    doc.heading("保温厚度反算");
    doc.keyValues(std::move(rows), "sizing");

    if (limited) {
        record::Chart chart;
        chart.xLabel = "保温层厚度（m）";
        chart.yLabel = criterionName + "（" + unit + "）";
        record::Series s{criterionName, "#2471a3", {}, {}};
        for (const SizingPoint& p : res.points) {
            // A faulted point has no value to draw; it is listed in the fault table at the end of
            // the section.
            if (p.fault)
                continue;
            s.x.push_back(thicknessValue(p));
            s.y.push_back(p.value);
        }
        chart.series.push_back(std::move(s));
        chart.hasLimit = true;
        chart.limit = req.limit;
        chart.limitLabel = "限值 " + limitNumber;
        doc.chart(std::move(chart));
    }

    // The order of the tests matters. Cancellation comes first, so no answer is reported for a
    // cancelled run, and the economic case precedes the plain one because both have an answer.
    if (res.cancelled)
        doc.paragraph("反算已取消，没有结果。", "fault");
    else if (res.answer && req.economic)
        doc.paragraph(
            layerCaption + " = " + record::engineerNumber(res.points[*res.answer].thickness) +
                " m（经济厚度：年费用最小" +
                (limited
                     ? "；判据：" + limitText(req) + "，计算值 " +
                           record::engineerNumber(formatNumber(res.points[*res.answer].value, kPattern3)) + " " + unit
                     : std::string()) +
                "）",
            "answer");
    else if (res.answer)
        doc.paragraph(layerCaption + " = " + record::engineerNumber(res.points[*res.answer].thickness) + " m（判据：" +
                          limitText(req) + "，计算值 " +
                          record::engineerNumber(formatNumber(res.points[*res.answer].value, kPattern3)) + " " + unit +
                          "）",
                      "answer");
    else
        doc.paragraph(noThicknessMessage(req), "fault");

    // Faults are listed whatever the verdict, since these grid points took no part in it.
    std::vector<std::vector<std::string>> faults;
    for (const SizingPoint& p : res.points)
        if (p.fault)
            faults.push_back({p.thickness, fullMessage(*p.fault)});
    if (!faults.empty()) {
        doc.paragraph("以下网格点的计算中途停止，不参与判断：");
        doc.table({{"厚度（m）", record::ColumnKind::Value}, {"故障", record::ColumnKind::Note}}, std::move(faults),
                  "sizing-faults");
    }
}

// The economic thickness's mark on the cost chart: a line up from the axis to the
// least annual cost and a small diamond around it, sized on the chart's own axes.
record::Series optimumMark(const record::Chart& chart, double x, double y, std::string name)
{
    // The axes are taken from the chart as it stands on entry, so the curves must already be in it
    // and the mark itself must not.
    const record::ChartAxes axes = record::chartAxes(chart);
    // Half-width and half-height are fractions of the axis spans: with x from 0 to 0.5 and y from
    // 0 to 2000, dx is 0.006 and dy is 50.
    const double dx = (axes.xmax - axes.xmin) * 0.012, dy = (axes.ymax - axes.ymin) * 0.025;
    // Clamping keeps the diamond inside the plot when the optimum lies at an edge, such as
    // thickness 0, where its left tip would otherwise fall outside.
    auto inX = [&](double v) { return std::clamp(v, axes.xmin, axes.xmax); };
    auto inY = [&](double v) { return std::clamp(v, axes.ymin, axes.ymax); };
    record::Series mark{std::move(name), "#000000", {}, {}};
    // One continuous line: up from the axis to the lower tip, then right, top and left, and back
    // to the lower tip to close the diamond.
    const std::pair<double, double> path[] = {
        {x, axes.ymin}, {x, y - dy}, {x + dx, y}, {x, y + dy}, {x - dx, y}, {x, y - dy},
    };
    for (const auto& [px, py] : path) {
        mark.x.push_back(inX(px));
        mark.y.push_back(inY(py));
    }
    return mark;
}

// The cost inputs by their captions, S, the costs at the answer and the curve of the
// annual cost and its two parts.
void economicSection(record::Document& doc, const SizingRequest& req, const SizingResult& res, const Outcome& outcome)
{
    // Dereferenced without a test; recordDocument calls this section only when the cost texts are
    // present.
    const CostTexts& texts = *req.economic;
    doc.heading("经济厚度");
    doc.paragraph(
        "年费用 = 热损失费用 + S × 投资。热损失费用 = Q·H·3.6×10⁻⁶·P，Q 为该厚度下计算所得的管道的总热损失量；"
        "投资 = C1·V1 + C2·V2 + CP·A，V1、V2 为内、外保温层的体积，A 为外表面积，均按管长计。"
        "经济厚度是计算得出结果" +
            std::string(req.criterion.empty() ? "" : "且满足判据") + "的网格点中年费用最小者，相等时取较薄者。",
        "note");

    std::vector<std::pair<std::string, std::string>> inputs;
    for (std::string_view name : {"cost.heat", "cost.hours", "cost.inner", "cost.outer"})
        inputs.push_back({costCaption(name), *costField(texts, name)});
    inputs.push_back({costCaption("cost.cover"), texts.cover.empty() ? std::string("0（未给出）") : texts.cover});
    // A rate given directly takes precedence, and interest and years are then not shown. Otherwise
    // both are listed with the S derived from them, if costs were worked out.
    if (!texts.rate.empty()) {
        inputs.push_back({costCaption("cost.rate"), texts.rate});
    } else {
        inputs.push_back({costCaption("cost.interest"), texts.interest});
        inputs.push_back({costCaption("cost.years"), texts.years});
        if (res.costs)
            inputs.push_back({"年分摊率 S = i(1+i)ⁿ / ((1+i)ⁿ − 1)", record::derivedNumber(res.costs->rate)});
    }
    doc.keyValues(std::move(inputs), "economic-inputs");

    // Without an answer that has costs, the section ends after the inputs, and everything below
    // may dereference all three.
    if (!res.answer || !res.costs || !res.points[*res.answer].costs)
        return;
    const SizingPoint& best = res.points[*res.answer];
    const PointCosts& c = *best.costs;
    const double rate = res.costs->rate;
    std::vector<std::pair<std::string, std::string>> rows;
    // The sized thickness is written into a copy of the inputs, so volumes and area belong to the
    // answer and not to the thickness the user typed; the request stays unchanged.
    FieldTexts at = req.inputs;
    *inputText(at, req.layer) = best.thickness;
    // The geometry is optional: if it can't be formed, its three rows are left out and the costs
    // still follow.
    if (const auto geometry = insulationGeometry(at)) {
        rows.push_back({"内保温层体积 V1（m³）", record::derivedNumber(geometry->volumeInner)});
        rows.push_back({"外保温层体积 V2（m³）", record::derivedNumber(geometry->volumeOuter)});
        rows.push_back({"外表面积 A（m²）", record::derivedNumber(geometry->area)});
    }
    // Q is copied as text from the result field, so it agrees digit for digit with the results
    // table.
    for (const FieldWrite& w : outcome.writes)
        if (w.field == field::txtQ1)
            rows.push_back({"管道的总热损失量 Q（W）", w.text});
    // Money to the fen, seven figures at most.
    rows.push_back({"热损失费用（元/a）", record::derivedNumber(c.heat, 2)});
    rows.push_back({"投资（元）", record::derivedNumber(c.investment, 2)});
    rows.push_back({"投资年分摊 S × 投资（元/a）", record::derivedNumber(rate * c.investment, 2)});
    rows.push_back({"年费用（元/a）", record::derivedNumber(c.annual, 2)});
    doc.keyValues(std::move(rows), "economic");

    record::Chart chart;
    chart.xLabel = (req.layer == field::txtb1 ? "内保温层厚度" : "外保温层厚度") + std::string("（m）");
    chart.yLabel = "费用（元/a）";
    record::Series annual{"年费用", "#2471a3", {}, {}}, heat{"热损失费用", "#c0392b", {}, {}},
        share{"投资年分摊 S × 投资", "#1e8449", {}, {}};
    // Points without costs are skipped, but those that miss the criterion are still drawn; the
    // note below the chart says so.
    for (const SizingPoint& p : res.points) {
        if (p.fault || !p.costs)
            continue;
        const double x = thicknessValue(p);
        // The pairs hold pointers, so each pass appends to the real series and not to a copy.
        // Sharing one x keeps the three curves aligned point for point.
        for (auto [series, y] :
             {std::pair{&annual, p.costs->annual}, {&heat, p.costs->heat}, {&share, rate * p.costs->investment}}) {
            series->x.push_back(x);
            series->y.push_back(y);
        }
    }
    // The curves go in before optimumMark is called because it reads the axes from this chart. Its
    // result is complete before push_back adds it, so the mark doesn't influence its own scale.
    chart.series = {std::move(annual), std::move(heat), std::move(share)};
    chart.series.push_back(optimumMark(chart, thicknessValue(best), c.annual,
                                       "经济厚度 " + record::engineerNumber(best.thickness) + " m"));
    doc.chart(std::move(chart));
    if (!req.criterion.empty())
        doc.paragraph("曲线画出全部网格点；不满足判据（" + limitText(req) + "）的网格点不参与比较。", "note");
}

}  // namespace

record::Document recordDocument(const RecordData& d)
{
    record::Document doc;
    doc.title = "管道保温计算书";
    doc.program = "Tolvane1 管道保温计算软件";
    doc.version = common::kVersion;
    doc.date = d.date;
    doc.fields = d.recordFields;
    doc.caseName = d.caseName;
    doc.heading("计算");
    doc.paragraph(d.sizing
                      ? std::string("保温厚度反算，按") + calculationTitle(d.calculation) + "（以下为答案厚度下的计算）"
                      : std::string(calculationTitle(d.calculation)));

    // Inputs as typed and as read.
    doc.heading("输入参数");
    // Each input keeps its typed text beside the value read from it, so a misread or rounded entry
    // can be seen in the record.
    std::vector<std::vector<std::string>> inputs;
    for (const InputFieldInfo& f : kInputFields) {
        const std::string& text = d.inputs.*(f.text);
        inputs.push_back(
            {std::string(f.caption), std::string(f.name), text, valueRead(f.name, text), std::string(f.unit)});
    }
    doc.table({{"名称", record::ColumnKind::Caption},
               {"字段", record::ColumnKind::Name},
               {"输入文本", record::ColumnKind::Value},
               {"读入的数值", record::ColumnKind::Value},
               {"单位", record::ColumnKind::Unit}},
              std::move(inputs), "inputs");

    // Materials.
    const int code = outerMaterialCode(d.inputs.Combo2);
    doc.heading("保温材料");
    doc.keyValues(
        {
            {"内保温层", std::string(kInnerMaterialText) +
                             "：t_m ≤ 400 ℃ 时 λ1 = 0.056 + 0.0002·(t_m − 70)，t_m > 400 ℃ 时 λ1 = 0.122 + "
                             "0.00036·(t_m − 400)"},
            {"外保温层", std::string(kOuterMaterialTexts[code - 1]) + "（列表文本“" + d.inputs.Combo2 + "”）：" +
                             outerLawText(code)},
        },
        "materials");

    // The flag says whether these figures were worked out; without it the section would print
    // values that were never set. The coefficients below are guarded in the same way.
    if (d.details.airAtInlet) {
        doc.heading("进口温度下的空气物性");
        doc.keyValues(
            {
                {"密度 ρ（kg/m³）", record::derivedNumber(d.details.rho)},
                {"比热 c_p（kJ/(kg·K)）", record::derivedNumber(d.details.cp)},
                {"导热系数 λ（W/(m·K)）", record::derivedNumber(d.details.lambda)},
                {"运动黏度 ν（m²/s）", record::derivedNumber(d.details.nu)},
                {"普朗特数 Pr", record::derivedNumber(d.details.Pr)},
            },
            "air");
    }
    if (d.details.coefficients) {
        doc.heading(d.calculation == CalculationKind::CoolingPipe ? "换热系数（入口端，第一段）" : "换热系数");
        doc.keyValues(
            {
                {"雷诺数 Re", record::derivedNumber(d.details.Re)},
                {"普朗特数 Pr", record::derivedNumber(d.details.Pr)},
                {"管内对流换热系数 α1（W/(m²·K)）", record::derivedNumber(d.details.alpha1)},
                {"外表面换热系数 α2（W/(m²·K)）", record::derivedNumber(d.details.alpha2)},
            },
            "coefficients");
        std::vector<std::pair<std::string, std::string>> march = {
            {"迭代次数（表面温度迭代）", std::to_string(d.details.marches)},
            {"试算轮数合计", std::to_string(d.details.passes)},
            {"达到步数上限（88888 步）", d.details.marchesAtBudget == 0
                                             ? std::string("否")
                                             : "是，" + std::to_string(d.details.marchesAtBudget) + " 次迭代"},
        };
        // The segment count applies only to a pipe that cools along its length, so the row is put
        // in front for that calculation alone.
        if (d.calculation == CalculationKind::CoolingPipe)
            march.insert(march.begin(), {"分段数（每段 0.5 m）", std::to_string(d.details.segments)});
        doc.heading("迭代统计");
        doc.keyValues(march, "march");
    }

    // Results exactly as the fields show them.
    doc.heading("计算结果");
    std::vector<std::vector<std::string>> results;
    std::string cleared;  // the equal-temperature calculation empties what it does not give
    const bool equal = d.calculation == CalculationKind::EqualTemperature;
    for (const FieldWrite& w : d.outcome.writes) {
        const FieldInfo* f = findResultField(w.field);
        // An empty text here is a field being cleared. Its caption is collected for the sentence
        // below the table instead of making a blank row; in the other calculation an empty text
        // stays a row.
        if (equal && w.text.empty()) {
            cleared += (cleared.empty() ? "" : "、") + resultCaption(w.field);
            continue;
        }
        results.push_back({resultCaption(w.field), w.field, w.text, f ? std::string(f->unit) : ""});
    }
    doc.table({{"名称", record::ColumnKind::Caption},
               {"字段", record::ColumnKind::Name},
               {"结果", record::ColumnKind::Value},
               {"单位", record::ColumnKind::Unit}},
              std::move(results), "results");
    if (!cleared.empty())
        doc.paragraph("只有进出口温度不同的计算给出" + cleared + "；本计算不给出它们，窗口中这几栏为空。", "note");
    // After a fault, the writes hold only what was written before the stop. The results table
    // above shows them, and this part tells the reader which fields they are.
    if (d.outcome.fault) {
        doc.paragraph("计算中途停止：" + fullMessage(*d.outcome.fault), "fault");
        std::string written;
        for (const FieldWrite& w : d.outcome.writes)
            written += (written.empty() ? "" : "、") + resultCaption(w.field);
        doc.paragraph(written.empty() ? "停止前没有写出任何结果字段；窗口中的结果字段保留原来的内容。"
                                      : "停止前写出的结果字段：" + written + "；其余结果字段保留原来的内容。");
    }

    // Both the request and its result are needed. The cost section follows the general one and is
    // added only for a request with cost texts.
    if (d.sizing && d.sizingResult) {
        sizingSection(doc, *d.sizing, *d.sizingResult);
        if (d.sizing->economic)
            economicSection(doc, *d.sizing, *d.sizingResult, d.outcome);
    }
    // After a fault the running sum may cover only part of the pipe, so it is not set beside Q.
    if (d.profile && !d.outcome.fault)
        totalsSection(doc, *d.profile, d.outcome);
    // A faulted run still shows the segments it reached. With a fault and no rows the section is
    // skipped, because its text for an empty profile says the pipe is shorter than one segment,
    // which would give the wrong reason.
    if (d.profile && (d.profile->size() > 0 || !d.outcome.fault))
        profileSection(doc, *d.profile);
    return doc;
}

std::string buildRecord(const RecordData& data) { return record::renderHtml(recordDocument(data)); }

}  // namespace tolvane1

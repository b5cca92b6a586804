// The two pipe calculations: read the input texts, run the heat-loss model, write the
// result fields. A fault anywhere throws; the top of each calculation turns it into
// the Outcome's fault and keeps the writes made before it.
#include "tolvane1/calculation.h"

#include <array>
#include <cmath>
#include <limits>

#include "tolvane1/air_table.h"
#include "tolvane1/checked_math.h"
#include "tolvane1/fields.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/materials.h"
#include "tolvane1/number_text.h"
#include "tolvane1/request.h"

namespace tolvane1 {

const char* faultKindName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::TypeMismatch: return "type-mismatch";
    case FaultKind::DivisionByZero: return "division-by-zero";
    case FaultKind::Overflow: return "overflow";
    case FaultKind::InvalidOperation: return "invalid-operation";
    case FaultKind::Cancelled: return "cancelled";
    }
    return "";
}

namespace {

// A field whose text does not read as a number, or reads as too large a number.
struct InputFault {
    FaultKind kind;
    std::string_view field;
};

float readSingle(const std::string& text, std::string_view field)
{
    const auto read = readSingleText(text);
    if (!read)
        throw InputFault{read.error(), field};
    return static_cast<float>(*read);
}

double readDouble(const std::string& text, std::string_view field)
{
    const auto read = readDoubleText(text);
    if (!read)
        throw InputFault{read.error(), field};
    return *read;
}

// The velocity stays text and is converted where a formula uses it; the text does not
// change during a calculation, so the first conversion serves every later use.
class Velocity {
public:
    explicit Velocity(const std::string& text) : text_(text) {}
    double operator()()
    {
        if (!converted_) {
            value_ = readDouble(text_, field::txtu);
            converted_ = true;
        }
        return value_;
    }

private:
    const std::string& text_;
    bool converted_ = false;
    double value_ = 0.0;
};

// The inputs in their reading order: Txttin, txtTw, txtu (text), txtw, txtL1, txtd1,
// txtb, txtb1, txtb2, then the material lists.
struct Inputs {
    explicit Inputs(const FieldTexts& in)
        : tin(readSingle(in.Txttin, field::Txttin)),
          ta(readSingle(in.txtTw, field::txtTw)),
          u(in.txtu),
          w(readSingle(in.txtw, field::txtw)),
          L(readDouble(in.txtL1, field::txtL1)),
          pipe{readSingle(in.txtd1, field::txtd1), readSingle(in.txtb, field::txtb), readSingle(in.txtb1, field::txtb1),
               readSingle(in.txtb2, field::txtb2)},
          // The inner list is read too, but aluminium silicate is the only inner material.
          outerCode(outerMaterialCode(in.Combo2))
    {
    }
    float tin, ta;
    Velocity u;
    float w;
    double L;
    PipeGeometry pipe;
    int outerCode;
};

// The step a calculation is at, for the fault message: what is being formed and the
// inputs it involves.
enum class Step {
    Start,
    InsideCoefficient,
    OutsideCoefficient,
    March,
    MeanConductivities,
    AirHeatFlow,
    LayerHeatLoss,
    LossPerMetre,
    LossRate,
    SegmentWalk,
    OverallCoefficient,
    MassFlow,
    SegmentEnd,
    EnthalpyHeatLoss,
    MeanTemperatures,
};

struct StepInfo {
    Step step;
    std::string_view text;
    std::array<std::string_view, 5> inputs;  // empty names end the list
};

constexpr StepInfo kSteps[] = {
    {Step::Start, "", {}},
    {Step::InsideCoefficient, "管内对流换热系数 α1（雷诺数 Re）", {field::txtu, field::txtd1, field::Txttin}},
    {Step::OutsideCoefficient, "外表面换热系数 α2", {field::txtw}},
    {Step::March, "保温层表面温度迭代", {field::txtu, field::txtd1, field::txtb, field::txtb1, field::txtb2}},
    {Step::MeanConductivities, "保温层平均导热系数", {field::txtb1, field::txtb2}},
    {Step::AirHeatFlow, "空气带入的热流量 H", {field::Txttin, field::txtu, field::txtd1}},
    {Step::LayerHeatLoss, "管道的总热损失量 Q", {field::txtL1, field::txtb1, field::txtb2}},
    {Step::LossPerMetre, "单位管长散热损失 Q/L", {field::txtL1}},
    {Step::LossRate, "散热损失率 Q/H", {field::Txttin, field::txtu, field::txtd1}},
    {Step::SegmentWalk, "管道分段（每段 0.5 m）", {field::txtL1}},
    {Step::OverallCoefficient, "分段总传热系数 K", {field::txtd1, field::txtb, field::txtb1, field::txtb2}},
    {Step::MassFlow, "空气质量流量 G", {field::txtu, field::txtd1}},
    {Step::SegmentEnd, "分段末端空气温度", {field::txtu, field::txtd1, field::txtTw}},
    {Step::EnthalpyHeatLoss, "管道的总热损失量 Q（进出口焓差）", {field::txtu, field::txtd1, field::Txttin}},
    {Step::MeanTemperatures, "出口端平均值", {}},
};

// "单位管长散热损失 Q/L，管道的长度为 0"
std::string stepDetail(Step step, const FieldTexts& texts)
{
    for (const StepInfo& s : kSteps) {
        if (s.step != step || s.text.empty())
            continue;
        std::string detail(s.text);
        for (std::string_view name : s.inputs) {
            if (name.empty())
                break;
            const InputFieldInfo* f = findInputField(name);
            detail += "，";
            detail += f->caption;
            detail += "为 ";
            detail += texts.*(f->text);
        }
        return detail;
    }
    return {};
}

class Writer {
public:
    explicit Writer(std::vector<FieldWrite>& writes) : writes_(writes) {}
    void put(std::string_view field, double value, int decimals)
    {
        writes_.push_back({std::string(field), formatNumber(value, decimals), value});
    }
    void clear(std::string_view field) { writes_.push_back({std::string(field), std::string()}); }

private:
    std::vector<FieldWrite>& writes_;
};

template <typename Body>
Outcome runGuarded(const FieldTexts& texts, Body&& body)
{
    Outcome out;
    Step step = Step::Start;
    try {
        body(out.writes, step);
    } catch (const InputFault& f) {
        out.fault = Fault{f.kind, std::string(f.field), faultMessage(f.kind, f.field), {}};
    } catch (const ArithmeticFault& f) {
        out.fault = Fault{f.kind, std::string(), faultMessage(f.kind),
                          f.kind == FaultKind::Cancelled ? std::string() : stepDetail(step, texts)};
    }
    return out;
}

void addStatistics(MarchStatistics* to, const MarchStatistics& from)
{
    if (!to)
        return;
    to->marches += from.marches;
    to->passes += from.passes;
    to->innerSteps += from.innerSteps;
    to->outerSteps += from.outerSteps;
    to->atBudget += from.atBudget;
}

// The record's air at the inlet and the outer-material code, when a record is kept.
void noteInletAir(CalculationDetails* details, int outerCode, const AirProperties& atInlet)
{
    if (!details)
        return;
    details->outerCode = outerCode;
    details->airAtInlet = true;
    details->rho = atInlet.rho;
    details->cp = atInlet.cp;
    details->lambda = atInlet.lambda;
    details->nu = atInlet.nu;
    details->Pr = atInlet.Pr;
}

void equalTemperature(const FieldTexts& texts, std::vector<FieldWrite>& writes, Step& step, MarchStatistics* stats,
                      CalculationDetails* details)
{
    using namespace checked;
    Writer out(writes);
    Inputs in(texts);

    const AirProperties atInlet = lookupAirProperties(in.tin);  // rho, cp
    noteInletAir(details, in.outerCode, atInlet);
    const float tf = in.tin;
    const AirProperties atTf = lookupAirProperties(tf);  // lambda, Pr, nu
    step = Step::InsideCoefficient;
    const InsideConvection inside = insideCoefficient(atTf, in.u(), in.pipe.d1);
    step = Step::OutsideCoefficient;
    const float alpha2 = outsideCoefficient(in.w);
    if (details) {
        details->coefficients = true;
        details->Re = inside.Re;
        details->alpha1 = inside.alpha1;
        details->alpha2 = alpha2;
    }

    step = Step::March;
    MarchState s;
    MarchStatistics work;
    runMarch(MarchInputs{tf, in.ta, inside.alpha1, alpha2, in.pipe, in.outerCode}, s, &work);
    addStatistics(stats, work);
    if (details) {
        details->marches = work.marches;
        details->passes = work.passes;
        details->marchesAtBudget = work.atBudget;
    }

    step = Step::MeanConductivities;
    const MeanConductivities mean = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);
    step = Step::AirHeatFlow;
    const double H = airHeatFlow(in.u(), in.pipe.d1, atInlet.rho, atInlet.cp, in.tin);
    step = Step::LayerHeatLoss;
    const double Q = layerHeatLoss(in.L, s.t1c, s.t3, mean, in.pipe);

    out.put(field::txtR1_ping, mean.lambda1m, kPattern5);
    out.put(field::txtR2_ping, mean.lambda2m, kPattern5);
    out.put(field::txtQ1, Q, kPattern2);
    step = Step::LossPerMetre;
    out.put(field::txtQ_rate, div(Q, in.L), kPattern3);
    out.put(field::txtt01, s.t1c, kPattern2);
    out.put(field::Txtt02, s.t2, kPattern2);
    out.put(field::txtt03, s.t3, kPattern2);
    step = Step::LossRate;
    out.put(field::txtQ_lv, mul(div(Q, H), 100.0), kPattern3);
    for (std::string_view f :
         {field::txtt1, field::txtt2, field::txtt3, field::txtt1p, field::txtt2p, field::txtt3p, field::txtt_out})
        out.clear(f);
}

// The cooling loop's constants.
constexpr double kSegmentLength = 0.5;          // m, the pipe is walked in segments of this length
constexpr double kPi = 3.14159;                 // π as the heat balances of the air carry it
constexpr double kJoulesPerKilojoule = 1000.0;  // cp is held in kJ/(kg·K)

// Number of segments: the positions kSegmentLength · k (k = 1, 2, ...) not beyond x_end.
long long segmentCount(float xEnd)
{
    if (!(xEnd >= static_cast<float>(kSegmentLength)))
        return 0;
    // Dividing by the half metre is the exact doubling.
    const double n = std::floor(static_cast<double>(xEnd) / kSegmentLength);
    constexpr double kMax = static_cast<double>(std::numeric_limits<long long>::max() / 2);
    return n >= kMax ? static_cast<long long>(kMax) : static_cast<long long>(n);
}

void coolingPipe(const FieldTexts& texts, std::vector<FieldWrite>& writes, Step& step, const RequestOptions& options)
{
    using namespace checked;
    Writer out(writes);
    Inputs in(texts);
    const PipeGeometry& pipe = in.pipe;
    CalculationDetails* details = options.details;

    const AirProperties atInlet = lookupAirProperties(in.tin);
    const float rho = atInlet.rho;
    const float cp = atInlet.cp;
    noteInletAir(details, in.outerCode, atInlet);

    step = Step::SegmentWalk;
    float tOut = in.tin;
    const float xEnd = single(in.L);
    const long long N = segmentCount(xEnd);

    // Every quantity of the click starts at zero and keeps its last value.
    MarchState s;
    MeanConductivities mean;
    float alpha1 = 0, alpha2 = 0;
    float t1cFirst = 0, t2First = 0, t3First = 0;
    MeanConductivities first;
    MarchStatistics work;
    double qSum = 0;  // running sum of the segments' heat, for the profile only

    // Segment k ends at x = 0.5 k. Counting k rather than adding 0.5 to a float
    // position gives the same segments and ends for every length.
    for (long long k = 1; k <= N; ++k) {
        const float ts = tOut;
        const AirProperties air = lookupAirProperties(ts);
        const float cps = air.cp;
        step = Step::InsideCoefficient;
        const InsideConvection inside = insideCoefficient(air, in.u(), pipe.d1);
        alpha1 = inside.alpha1;
        step = Step::OutsideCoefficient;
        alpha2 = outsideCoefficient(in.w);
        if (details && k == 1) {
            details->coefficients = true;
            details->Re = inside.Re;
            details->alpha1 = alpha1;
            details->alpha2 = alpha2;
        }

        step = Step::March;
        // The caller's counts grow segment by segment, so that a progress report or a
        // stop sees the marches run so far.
        MarchStatistics segmentWork;
        runMarch(MarchInputs{ts, in.ta, alpha1, alpha2, pipe, in.outerCode}, s, &segmentWork);
        addStatistics(&work, segmentWork);
        addStatistics(options.stats, segmentWork);
        step = Step::MeanConductivities;
        mean = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);
        if (k == 1) {
            t1cFirst = s.t1c;
            t2First = s.t2;
            t3First = s.t3;
            first = mean;
        }

        // K = 1 / (1/(alpha1 d1) + ln(d3/d2)/(2 lambda1m) + ln(d4/d3)/(2 lambda2m) + 1/(alpha2 d4)),
        // the segment's loss per metre and kelvin over π: film, inner, outer, surface.
        step = Step::OverallCoefficient;
        double resistance = div(1.0, mul(alpha1, pipe.d1));
        resistance = add(resistance, div(pipe.lnInner(), mul(2.0, mean.lambda1m)));
        resistance = add(resistance, div(pipe.lnOuter(), mul(2.0, mean.lambda2m)));
        resistance = add(resistance, div(1.0, mul(alpha2, pipe.d4())));
        const float K = single(div(1.0, resistance));

        // G = u (d1² π) rho / 4, the mass flow in kg/s.
        step = Step::MassFlow;
        const double d1sq = mul(pipe.d1, pipe.d1);
        const float G = single(div(mul(mul(in.u(), mul(d1sq, kPi)), rho), 4.0));

        // The air's excess over ambient decays by F over the segment:
        // F = exp(K π Δx / (G 1000 cps)),  t_out = (t_s - t_a) / F + t_a
        step = Step::SegmentEnd;
        const double F = checked::exp(div(mul(mul(K, kPi), kSegmentLength), mul(mul(G, kJoulesPerKilojoule), cps)));
        tOut = single(add(div(sub(ts, in.ta), F), in.ta));

        if (options.segment) {
            const double qSeg = static_cast<double>(G) * kJoulesPerKilojoule * cps * (static_cast<double>(ts) - tOut);
            qSum += qSeg;
            options.segment(SegmentRow{k, kSegmentLength * static_cast<double>(k), ts, s.t1c, s.t2, s.t3, mean.lambda1m,
                                       mean.lambda2m, K, tOut, qSeg, qSum});
        }
        if (details) {
            details->segments = k;
            details->marches = work.marches;
            details->passes = work.passes;
            details->marchesAtBudget = work.atBudget;
        }
        if (options.progress && !options.progress(k, N))
            raise(FaultKind::Cancelled);
    }

    const AirProperties atOutlet = lookupAirProperties(tOut);
    step = Step::MeanConductivities;
    const MeanConductivities last = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);

    out.put(field::txtR1_ping, single(first.lambda1m / 2.0 + last.lambda1m / 2.0), kPattern5);
    out.put(field::txtR2_ping, single(last.lambda2m / 2.0 + first.lambda2m / 2.0), kPattern5);

    // Q = u 3141.59 d1² D / 4 with D = cp rho t_in - cp_out rho_out t_out: the heat
    // the air carries in less the heat it carries out.
    step = Step::EnthalpyHeatLoss;
    const float D = single(sub(mul(mul(cp, rho), in.tin), mul(mul(atOutlet.cp, atOutlet.rho), tOut)));
    const double d1sq = mul(pipe.d1, pipe.d1);
    const double Q = div(mul(mul(mul(in.u(), kPiKilo), d1sq), D), 4.0);
    step = Step::AirHeatFlow;
    const double H = airHeatFlow(in.u(), pipe.d1, rho, cp, in.tin);

    out.put(field::txtQ1, Q, kPattern2);
    step = Step::LossRate;
    out.put(field::txtQ_lv, mul(div(Q, H), 100.0), kPattern3);
    step = Step::LossPerMetre;
    out.put(field::txtQ_rate, div(Q, in.L), kPattern2);
    step = Step::MeanTemperatures;
    out.put(field::txtt_out, tOut, kPattern2);
    out.put(field::txtt01, t1cFirst, kPattern2);
    out.put(field::Txtt02, t2First, kPattern2);
    out.put(field::txtt03, t3First, kPattern2);
    out.put(field::txtt1, s.t1, kPattern2);
    out.put(field::txtt2, s.t2p, kPattern2);
    out.put(field::txtt3, s.t3p, kPattern2);
    out.put(field::txtt1p, single(t1cFirst / 2.0 + s.t1 / 2.0), kPattern2);
    out.put(field::txtt2p, single(t2First / 2.0 + s.t2p / 2.0), kPattern2);
    out.put(field::txtt3p, single(t3First / 2.0 + s.t3p / 2.0), kPattern2);
}

}  // namespace

std::string faultMessage(FaultKind kind, std::string_view field)
{
    // The nine edit fields name themselves with their caption; the lists, which carry
    // no unit, never stop a calculation.
    const InputFieldInfo* input = findInputField(field);
    if (input && !input->unit.empty()) {
        const char* what = kind == FaultKind::Overflow ? "溢出：" : "类型不匹配：";
        return what + captionWithUnit(*input);
    }
    switch (kind) {
    case FaultKind::TypeMismatch: return "计算中出现类型不匹配";
    case FaultKind::DivisionByZero: return "计算中出现除数为零";
    case FaultKind::Overflow: return "计算中出现溢出";
    case FaultKind::InvalidOperation: return "计算中出现无效的运算";
    case FaultKind::Cancelled: return "计算已取消";
    }
    return {};
}

std::string fullMessage(const Fault& fault)
{
    return fault.detail.empty() ? fault.message : fault.message + "：" + fault.detail;
}

Outcome runFields(CalculationKind kind, const FieldTexts& in, const RequestOptions& options)
{
    if (kind == CalculationKind::EqualTemperature)
        return runGuarded(in, [&](std::vector<FieldWrite>& writes, Step& step) {
            equalTemperature(in, writes, step, options.stats, options.details);
        });
    return runGuarded(in, [&](std::vector<FieldWrite>& writes, Step& step) { coolingPipe(in, writes, step, options); });
}

}  // namespace tolvane1

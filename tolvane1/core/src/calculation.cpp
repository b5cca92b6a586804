// The two pipe calculations: read the input texts, run the heat-loss model, write the
// result fields. A fault anywhere throws; the top of each calculation turns it into
// the Outcome's fault and keeps the writes made before it.
#include "tolvane1/calculation.h"

#include <cmath>
#include <limits>

#include "tolvane1/air_table.h"
#include "tolvane1/checked_math.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/materials.h"
#include "tolvane1/number_text.h"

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

struct InputField {
    std::string_view name;
    std::string_view caption;
};

constexpr InputField kInputFields[] = {
    {"Txttin", "热空气进口温度（℃）"},  {"txtTw", "外界环境温度（℃）"},
    {"txtu", "管内热空气流速（m/s）"}, {"txtw", "外界环境风速度（m/s）"},
    {"txtL1", "管道的长度（m）"},      {"txtd1", "管道内直径（m）"},
    {"txtb", "钢管壁厚度（m）"},       {"txtb1", "内保温层厚度（m）"},
    {"txtb2", "外保温层厚度（m）"},
};

// A field whose text does not read as a number, or reads as too large a number.
struct InputFault {
    FaultKind kind;
    std::string_view field;
};

float readSingle(const std::string& text, std::string_view field)
{
    const NumberRead r = readSingleText(text);
    if (!r.ok)
        throw InputFault{r.fault, field};
    return static_cast<float>(r.value);
}

double readDouble(const std::string& text, std::string_view field)
{
    const NumberRead r = readDoubleText(text);
    if (!r.ok)
        throw InputFault{r.fault, field};
    return r.value;
}

// The velocity stays text and is converted where a formula uses it; the text does not
// change during a calculation, so the first conversion serves every later use.
class Velocity {
public:
    explicit Velocity(const std::string& text) : text_(text) {}
    double operator()()
    {
        if (!converted_) {
            value_ = readDouble(text_, "txtu");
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
    explicit Inputs(const InputTexts& in)
        : tin(readSingle(in.Txttin, "Txttin")),
          ta(readSingle(in.txtTw, "txtTw")),
          u(in.txtu),
          w(readSingle(in.txtw, "txtw")),
          L(readDouble(in.txtL1, "txtL1")),
          pipe{readSingle(in.txtd1, "txtd1"), readSingle(in.txtb, "txtb"), readSingle(in.txtb1, "txtb1"),
               readSingle(in.txtb2, "txtb2")},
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

class Writer {
public:
    explicit Writer(std::vector<FieldWrite>& writes) : writes_(writes) {}
    void put(const char* field, double value, int decimals) { writes_.push_back({field, formatNumber(value, decimals)}); }
    void clear(const char* field) { writes_.push_back({field, std::string()}); }

private:
    std::vector<FieldWrite>& writes_;
};

template <typename Body>
Outcome runGuarded(Body&& body)
{
    Outcome out;
    try {
        body(out.writes);
    } catch (const InputFault& f) {
        out.fault = Fault{f.kind, std::string(f.field), faultMessage(f.kind, f.field)};
    } catch (const ArithmeticFault& f) {
        out.fault = Fault{f.kind, std::string(), faultMessage(f.kind)};
    }
    return out;
}

void equalTemperature(const InputTexts& texts, std::vector<FieldWrite>& writes, MarchStatistics* stats)
{
    using namespace checked;
    Writer out(writes);
    Inputs in(texts);

    const AirProperties atInlet = lookupAirProperties(in.tin);  // rho, cp
    const float tf = in.tin;
    const AirProperties atTf = lookupAirProperties(tf);  // lambda, Pr, nu
    const InsideConvection inside = insideCoefficient(atTf, in.u(), in.pipe.d1);
    const float alpha2 = outsideCoefficient(in.w);

    MarchState s;
    runMarch(MarchInputs{tf, in.ta, inside.alpha1, alpha2, in.pipe, in.outerCode}, s, stats);

    const MeanConductivities mean = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);
    const double H = airHeatFlow(in.u(), in.pipe.d1, atInlet.rho, atInlet.cp, in.tin);
    const double Q = layerHeatLoss(in.L, s.t1c, s.t3, mean, in.pipe);

    out.put("txtR1_ping", mean.lambda1m, kPattern5);
    out.put("txtR2_ping", mean.lambda2m, kPattern5);
    out.put("txtQ1", Q, kPattern2);
    out.put("txtQ_rate", div(Q, in.L), kPattern3);
    out.put("txtt01", s.t1c, kPattern2);
    out.put("Txtt02", s.t2, kPattern2);
    out.put("txtt03", s.t3, kPattern2);
    out.put("txtQ_lv", mul(div(Q, H), 100.0), kPattern3);
    for (const char* field : {"txtt1", "txtt2", "txtt3", "txtt1p", "txtt2p", "txtt3p", "txtt_out"})
        out.clear(field);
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

void coolingPipe(const InputTexts& texts, std::vector<FieldWrite>& writes, const ProgressFn& progress,
                 MarchStatistics* stats)
{
    using namespace checked;
    Writer out(writes);
    Inputs in(texts);
    const PipeGeometry& pipe = in.pipe;

    const AirProperties atInlet = lookupAirProperties(in.tin);
    const float rho = atInlet.rho;
    const float cp = atInlet.cp;

    float tOut = in.tin;
    double nSeg = 0;
    const float xEnd = single(in.L);
    const long long N = segmentCount(xEnd);

    // Every quantity of the click starts at zero and keeps its last value.
    MarchState s;
    MeanConductivities mean;
    float alpha1 = 0, alpha2 = 0;
    float t1cFirst = 0, t2First = 0, t3First = 0;
    MeanConductivities first;

    // Segment k ends at x = 0.5 k. Counting k rather than adding 0.5 to a float
    // position gives the same segments and ends for every length.
    for (long long k = 1; k <= N; ++k) {
        const float ts = tOut;
        const AirProperties air = lookupAirProperties(ts);
        const float cps = air.cp;
        alpha1 = insideCoefficient(air, in.u(), pipe.d1).alpha1;
        alpha2 = outsideCoefficient(in.w);

        runMarch(MarchInputs{ts, in.ta, alpha1, alpha2, pipe, in.outerCode}, s, stats);
        nSeg += 1;
        mean = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);
        if (nSeg == 1) {
            t1cFirst = s.t1c;
            t2First = s.t2;
            t3First = s.t3;
            first = mean;
        }

        // K = 1 / (1/(alpha1 d1) + ln(d3/d2)/(2 lambda1m) + ln(d4/d3)/(2 lambda2m) + 1/(alpha2 d4)),
        // the segment's loss per metre and kelvin over π: film, inner, outer, surface.
        double resistance = div(1.0, mul(alpha1, pipe.d1));
        resistance = add(resistance, div(pipe.lnInner(), mul(2.0, mean.lambda1m)));
        resistance = add(resistance, div(pipe.lnOuter(), mul(2.0, mean.lambda2m)));
        resistance = add(resistance, div(1.0, mul(alpha2, pipe.d4())));
        const float K = single(div(1.0, resistance));

        // G = u (d1² π) rho / 4, the mass flow in kg/s.
        const double d1sq = mul(pipe.d1, pipe.d1);
        const float G = single(div(mul(mul(in.u(), mul(d1sq, kPi)), rho), 4.0));

        // The air's excess over ambient decays by F over the segment:
        // F = exp(K π Δx / (G 1000 cps)),  t_out = (t_s - t_a) / F + t_a
        const double F =
            checked::exp(div(mul(mul(K, kPi), kSegmentLength), mul(mul(G, kJoulesPerKilojoule), cps)));
        tOut = single(add(div(sub(ts, in.ta), F), in.ta));

        if (progress && !progress(k, N))
            raise(FaultKind::Cancelled);
    }

    const AirProperties atOutlet = lookupAirProperties(tOut);
    const MeanConductivities last = meanConductivities(s.t1c, s.t2, s.t3, in.outerCode);

    out.put("txtR1_ping", single(first.lambda1m / 2.0 + last.lambda1m / 2.0), kPattern5);
    out.put("txtR2_ping", single(last.lambda2m / 2.0 + first.lambda2m / 2.0), kPattern5);

    // Q = u 3141.59 d1² D / 4 with D = cp rho t_in - cp_out rho_out t_out: the heat
    // the air carries in less the heat it carries out.
    const float D = single(sub(mul(mul(cp, rho), in.tin), mul(mul(atOutlet.cp, atOutlet.rho), tOut)));
    const double d1sq = mul(pipe.d1, pipe.d1);
    const double Q = div(mul(mul(mul(in.u(), kPiKilo), d1sq), D), 4.0);
    const double H = airHeatFlow(in.u(), pipe.d1, rho, cp, in.tin);

    out.put("txtQ1", Q, kPattern2);
    out.put("txtQ_lv", mul(div(Q, H), 100.0), kPattern3);
    out.put("txtQ_rate", div(Q, in.L), kPattern2);
    out.put("txtt_out", tOut, kPattern2);
    out.put("txtt01", t1cFirst, kPattern2);
    out.put("Txtt02", t2First, kPattern2);
    out.put("txtt03", t3First, kPattern2);
    out.put("txtt1", s.t1, kPattern2);
    out.put("txtt2", s.t2p, kPattern2);
    out.put("txtt3", s.t3p, kPattern2);
    out.put("txtt1p", single(t1cFirst / 2.0 + s.t1 / 2.0), kPattern2);
    out.put("txtt2p", single(t2First / 2.0 + s.t2p / 2.0), kPattern2);
    out.put("txtt3p", single(t3First / 2.0 + s.t3p / 2.0), kPattern2);
}

}  // namespace

std::string_view inputFieldCaption(std::string_view field)
{
    for (const InputField& f : kInputFields) {
        if (f.name == field)
            return f.caption;
    }
    return {};
}

std::string faultMessage(FaultKind kind, std::string_view field)
{
    const std::string_view caption = inputFieldCaption(field);
    if (!caption.empty()) {
        const char* what = kind == FaultKind::Overflow ? "溢出：" : "类型不匹配：";
        return std::string(what) + std::string(caption);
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

Outcome runEqualTemperature(const InputTexts& in) { return runEqualTemperature(in, nullptr); }

Outcome runCoolingPipe(const InputTexts& in, const ProgressFn& progress)
{
    return runCoolingPipe(in, progress, nullptr);
}

Outcome runEqualTemperature(const InputTexts& in, MarchStatistics* stats)
{
    return runGuarded([&](std::vector<FieldWrite>& writes) { equalTemperature(in, writes, stats); });
}

Outcome runCoolingPipe(const InputTexts& in, const ProgressFn& progress, MarchStatistics* stats)
{
    return runGuarded([&](std::vector<FieldWrite>& writes) { coolingPipe(in, writes, progress, stats); });
}

}  // namespace tolvane1

#pragma once
// What the two pipe calculations take and give: texts in (the nine input fields and
// the two material lists), an ordered list of field writes out, and for a calculation
// that stopped, the fault that stopped it. They are run through request.h.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane1 {

// The texts a calculation reads, exactly as the widgets hold them (UTF-8).
struct FieldTexts {
    std::string Txttin;  // hot-air inlet temperature, °C
    std::string txtTw;   // ambient temperature, °C
    std::string txtu;    // air velocity in the pipe, m/s
    std::string txtw;    // wind speed, m/s
    std::string txtL1;   // pipe length, m
    std::string txtd1;   // pipe inner diameter, m
    std::string txtb;    // steel wall thickness, m
    std::string txtb1;   // inner insulation thickness, m
    std::string txtb2;   // outer insulation thickness, m
    std::string Combo1;  // inner material list text
    std::string Combo2;  // outer material list text
};

enum class FaultKind { TypeMismatch, DivisionByZero, Overflow, InvalidOperation, Cancelled };

// Stable names used by the batch tool and the tests:
// "type-mismatch", "division-by-zero", "overflow", "invalid-operation", "cancelled".
const char* faultKindName(FaultKind kind);

struct Fault {
    FaultKind kind;
    std::string field;    // the input field for an input fault, empty otherwise
    std::string message;  // the fault's own text, e.g. "计算中出现除数为零"
    // For a fault of a calculation step: the step and the inputs it involves, e.g.
    // "单位管长散热损失 Q/L，管道的长度为 0". Empty for input faults and a cancel.
    std::string detail;
};

// The text the window shows for a fault: the message, then "：" and the detail
// when there is one.
std::string fullMessage(const Fault& fault);

struct FieldWrite {
    std::string field;  // widget name, e.g. "txtQ1"
    std::string text;   // new text; empty for a cleared field
    // The value the text was formatted from (NaN for a cleared field), for criteria
    // that must not compare rounded texts.
    double value = std::numeric_limits<double>::quiet_NaN();
};

struct Outcome {
    std::vector<FieldWrite> writes;  // in the order made; on a stop, those made before it
    std::optional<Fault> fault;
};

// Called by the cooling-pipe calculation after each 0.5 m segment. Returning
// false cancels the calculation: it stops with FaultKind::Cancelled ("计算已取消")
// and writes no further field.
using ProgressFn = std::function<bool(long long segmentsDone, long long segmentsTotal)>;

// The message the window shows for a fault: "类型不匹配：<caption>" or "溢出：<caption>"
// for an input field, "计算中出现除数为零" and the like for a step of the calculation,
// "计算已取消" for a cancelled one.
std::string faultMessage(FaultKind kind, std::string_view field = {});

struct MarchStatistics;  // heat_loss.h

// One 0.5 m segment of the cooling-pipe calculation as it completes. The temperatures
// and coefficients are the stored single-precision values of the calculation; the
// last two figures are derived for the profile only: the heat the air gives up in the
// segment, G·1000·c_ps·(t_s − t_end), and its running sum. The total of txtQ1 is an
// enthalpy difference of the inlet and outlet air and need not equal that sum.
struct SegmentRow {
    long long k = 0;     // segment number, from 1
    double x = 0;        // m, end of the segment: 0.5·k
    float ts = 0;        // °C, air at the segment start
    float t1c = 0;       // °C, inner surface of the inner layer (segment start)
    float t2 = 0;        // °C, interface
    float t3 = 0;        // °C, outer surface
    float lambda1m = 0;  // W/(m·K), inner layer
    float lambda2m = 0;  // W/(m·K), outer layer
    float K = 0;         // W/(m·K), overall coefficient over π
    float tEnd = 0;      // °C, air at the segment end
    double qSeg = 0;     // W, heat given up by the air in the segment
    double qSum = 0;     // W, running sum of qSeg
};
using SegmentFn = std::function<void(const SegmentRow&)>;

// What a record tells beside the results: the material, the air at the inlet, the
// coefficients at the inlet end (the first segment of the cooling-pipe calculation),
// the work of the marches. Filled as far as the calculation got.
struct CalculationDetails {
    int outerCode = 0;
    bool airAtInlet = false;  // set once the inlet properties were looked up
    float rho = 0, cp = 0, lambda = 0, nu = 0, Pr = 0;
    bool coefficients = false;  // set once Re, alpha1 and alpha2 were formed
    float Re = 0, alpha1 = 0, alpha2 = 0;
    long long segments = 0;  // segments run (cooling)
    long long marches = 0;
    long long passes = 0;
    long long marchesAtBudget = 0;  // marches that spent one of their step budgets
};

}  // namespace tolvane1

#pragma once
// The two pipe calculations as the window, the batch tool and the tests see them:
// texts in (the nine input fields and the two material lists), an ordered list of
// field writes out, and for a calculation that stopped, the fault that stopped it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane1 {

// The texts a calculation reads, exactly as the widgets hold them (UTF-8).
struct InputTexts {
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
    std::string message;  // the Chinese text the window shows
};

struct FieldWrite {
    std::string field;  // widget name, e.g. "txtQ1"
    std::string text;   // new text; empty for a cleared field
};

struct Outcome {
    std::vector<FieldWrite> writes;  // in the order made; on a stop, those made before it
    std::optional<Fault> fault;
};

// Called by the cooling-pipe calculation after each 0.5 m segment. Returning
// false cancels the calculation: it stops with FaultKind::Cancelled ("计算已取消")
// and writes no further field.
using ProgressFn = std::function<bool(long long segmentsDone, long long segmentsTotal)>;

Outcome runEqualTemperature(const InputTexts& in);
Outcome runCoolingPipe(const InputTexts& in, const ProgressFn& progress = {});

// The caption of an input field's label without its padding blanks, e.g.
// "热空气进口温度（℃）" for "Txttin"; empty for a name that is no input field.
std::string_view inputFieldCaption(std::string_view field);

// The message the window shows for a fault: "类型不匹配：<caption>" or "溢出：<caption>"
// for an input field, "计算中出现除数为零" and the like for a step of the calculation,
// "计算已取消" for a cancelled one.
std::string faultMessage(FaultKind kind, std::string_view field = {});

struct MarchStatistics;  // heat_loss.h

// As above, adding the work of every march to *stats (for the benchmark).
Outcome runEqualTemperature(const InputTexts& in, MarchStatistics* stats);
Outcome runCoolingPipe(const InputTexts& in, const ProgressFn& progress, MarchStatistics* stats);

}  // namespace tolvane1

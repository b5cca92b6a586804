// Placeholder until the calculation core lands.
#include "tolvane1/calculation.h"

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

Outcome runEqualTemperature(const InputTexts&) { return {}; }
Outcome runCoolingPipe(const InputTexts&, const ProgressFn&) { return {}; }

}  // namespace tolvane1

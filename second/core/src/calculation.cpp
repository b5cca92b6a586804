// Placeholder until the calculation core lands.
#include "second/calculation.h"

namespace second {

Outcome calculate(const FieldTexts&, Mode, Arrangement, int) { return {}; }
const char* noSolutionMessage() { return ""; }

}  // namespace second

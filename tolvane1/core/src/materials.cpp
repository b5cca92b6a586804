/*
 * Maps the outer-material text to a code from 1 to 3, which then selects a linear conductivity law
 * and a tolerance. Text matching neither compared entry becomes 3.
 */
#include "tolvane1/materials.h"

namespace tolvane1 {

int outerMaterialCode(std::string_view combo2Text)
{
    if (combo2Text == kOuterMaterialTexts[0])
        return 1;
    if (combo2Text == kOuterMaterialTexts[1])
        return 2;
    return 3;
}

double silicateConductivity(double tm, float selector)
{
    // Exactly 400 still takes the low branch.
    return selector > 400.0f ? silicateHighBranch(tm) : silicateLowBranch(tm);
}

LinearLaw asbestosLaw(int outerCode)
{
    switch (outerCode) {
    case 1: return {0.2325, 0.00012};
    case 2: return {0.1965, 0.000064375};
    default: return {0.154, 0.00007};
    }
}

double asbestosConductivity(int outerCode, double tm) { return asbestosLaw(outerCode)(tm); }

double outerTolerance(int outerCode) { return outerCode == 2 ? 0.5 : 1.0; }

}  // namespace tolvane1

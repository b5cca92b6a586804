#pragma once
// Checked arithmetic of the calculations. Every step that can go wrong reports the
// fault kind by throwing ArithmeticFault; the calculation catches it at its top and
// stops there. Operands are always finite here: every earlier result was checked.
//
//   x / 0 with x != 0          division by zero
//   0 / 0                      invalid operation
//   log x, x <= 0              invalid operation
//   sqrt x, x < 0              invalid operation (-0 is not negative)
//   pow(x, y), x < 0, y not whole   invalid operation
//   an infinite result         overflow (also a value whose rounding to float is infinite)

#include <cmath>

#include "tolvane1/calculation.h"

namespace tolvane1 {

struct ArithmeticFault {
    FaultKind kind;
};

namespace checked {

[[noreturn]] inline void raise(FaultKind kind) { throw ArithmeticFault{kind}; }

inline double finite(double r)
{
    if (!std::isfinite(r)) [[unlikely]]
        raise(std::isnan(r) ? FaultKind::InvalidOperation : FaultKind::Overflow);
    return r;
}

inline double add(double a, double b) { return finite(a + b); }
inline double sub(double a, double b) { return finite(a - b); }
inline double mul(double a, double b) { return finite(a * b); }

inline double div(double a, double b)
{
    if (b == 0.0) [[unlikely]]
        raise(a == 0.0 ? FaultKind::InvalidOperation : FaultKind::DivisionByZero);
    return finite(a / b);
}

inline double log(double x)
{
    if (!(x > 0.0)) [[unlikely]]
        raise(FaultKind::InvalidOperation);
    return finite(std::log(x));
}

inline double sqrt(double x)
{
    if (x < 0.0) [[unlikely]]
        raise(FaultKind::InvalidOperation);
    return std::sqrt(x);
}

inline double pow(double x, double y)
{
    if (x < 0.0 && std::trunc(y) != y) [[unlikely]]
        raise(FaultKind::InvalidOperation);
    if (x == 0.0 && y < 0.0) [[unlikely]]
        raise(FaultKind::DivisionByZero);
    return finite(std::pow(x, y));
}

inline double exp(double x) { return finite(std::exp(x)); }

// Store into a single-precision quantity: round to the nearest float.
inline float single(double x)
{
    const float f = static_cast<float>(x);
    if (std::isinf(f)) [[unlikely]]
        raise(FaultKind::Overflow);
    return f;
}

}  // namespace checked
}  // namespace tolvane1

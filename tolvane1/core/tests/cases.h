#pragma once
// What the calculation tests share: the everyday case and a result field's text.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tolvane1/calculation.h"

namespace tolvane1 {

// The engineer's everyday case: 300 °C air at 10 m/s in a 100 m pipe of 0.2 m bore,
// 5 mm steel, 50 mm silicate under 30 mm of asbestos (580), 20 °C and 3 m/s outside.
inline FieldTexts realisticCase()
{
    return {"300", "20", "10", "3", "100", "0.2", "0.005", "0.05", "0.03", "保温材料硅酸铝", "保温材料石棉(580)"};
}

// The text the calculation wrote to `field`; a test failure when it wrote none.
inline std::string textOf(const Outcome& o, std::string_view field)
{
    for (const FieldWrite& f : o.writes) {
        if (f.field == field)
            return f.text;
    }
    ADD_FAILURE() << field << " not written";
    return {};
}

}  // namespace tolvane1

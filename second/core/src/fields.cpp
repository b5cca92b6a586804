#include "second/fields.h"

namespace second {

const char* modeWord(Mode mode)
{
    switch (mode) {
    case Mode::Design: return kModeItems[0];
    case Mode::Rating: return kModeItems[1];
    case Mode::None: break;
    }
    return kNoneWord;
}

std::optional<Mode> modeFromWord(std::string_view word)
{
    if (word == kModeItems[0])
        return Mode::Design;
    if (word == kModeItems[1])
        return Mode::Rating;
    if (word == kNoneWord)
        return Mode::None;
    return std::nullopt;
}

const char* arrangementWord(Arrangement arrangement)
{
    switch (arrangement) {
    case Arrangement::Aligned: return "1016";
    case Arrangement::Staggered: return "1017";
    case Arrangement::None: break;
    }
    return kNoneWord;
}

std::optional<Arrangement> arrangementFromWord(std::string_view word)
{
    if (word == "1016")
        return Arrangement::Aligned;
    if (word == "1017")
        return Arrangement::Staggered;
    if (word == kNoneWord)
        return Arrangement::None;
    return std::nullopt;
}

const char* arrangementCaption(Arrangement arrangement)
{
    for (const ArrangementButton& b : kArrangementButtons)
        if (b.arrangement == arrangement)
            return b.caption;
    return "";
}

std::span<const int> fieldsRead(Mode mode)
{
    // Design: Thi, Tho, mc, Tci, Tco, then Nb, n, Lt, λw.
    static constexpr int kDesign[] = {1001, 1002, 1003, 1004, 1005, 1026, 1023, 1022, 1028};
    // Rating: mh, Thi, mc, Tci, di, do, then Nb, n, Lt, λw.
    static constexpr int kRating[] = {1000, 1001, 1003, 1004, 1020, 1021, 1026, 1023, 1022, 1028};
    switch (mode) {
    case Mode::Design: return kDesign;
    case Mode::Rating: return kRating;
    case Mode::None: break;
    }
    return {};
}

std::span<const int> fieldsWritten()
{
    // Design writes mh, Qd, ΔTm, the best point, V, A/V and the losses; rating
    // writes Tho, Tco, Qcal, ΔTm and the best point.
    static constexpr int kWritten[] = {1000, 1002, 1005, 1006, 1007, 1020, 1021, 1024, 1025, 1029,
                                       1030, 1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089};
    return kWritten;
}

}  // namespace second

/*
 * Translates Mode and Arrangement to the words kept in case files and back, and lists the field
 * ids that a calculation reads and writes. Each word function and its inverse must agree on the
 * same words, or a saved case no longer reads back. The id lists are spans over static arrays, so
 * callers may keep them without owning anything.
 */
#include "second/fields.h"

namespace second {

const char* modeWord(Mode mode)
{
    switch (mode) {
    case Mode::Design: return kModeItems[0];
    case Mode::Rating: return kModeItems[1];
    case Mode::None: break;
    }
    // Reached by None, and by a value outside the enumerators.
    return kNoneWord;
}

// The match is exact, with no trimming or case folding. Mode::None means the word for none was
// given, while nullopt means the word is unknown; readCase turns only the latter into an error.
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

// The literals are repeated in arrangementFromWord, so change both together: Aligned becomes
// "1016" and "1016" becomes Aligned again.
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

// Takes the caption of the first button with this arrangement; without such a button the result is
// an empty string, not null.
const char* arrangementCaption(Arrangement arrangement)
{
    for (const ArrangementButton& b : kArrangementButtons)
        if (b.arrangement == arrangement)
            return b.caption;
    return "";
}

// The two lists differ in what the search has to find: design leaves out the hot flow and both
// diameters, rating leaves out both outlet temperatures. The arrays are static because a span does
// not own its elements.
std::span<const int> fieldsRead(Mode mode)
{
    // Design: Thi, Tho, mc, Tci, Tco, then Nb, n, Lt, λw.
    static constexpr int kDesign[] = {field::hotInlet,  field::hotOutlet,  field::coldFlow,
                                      field::coldInlet, field::coldOutlet, field::baffleCount,
                                      field::tubeCount, field::tubeLength, field::wallConductivity};
    // Rating: mh, Thi, mc, Tci, di, do, then Nb, n, Lt, λw.
    static constexpr int kRating[] = {
        field::hotFlow,       field::hotInlet,    field::coldFlow,  field::coldInlet,  field::innerDiameter,
        field::outerDiameter, field::baffleCount, field::tubeCount, field::tubeLength, field::wallConductivity};
    switch (mode) {
    case Mode::Design: return kDesign;
    case Mode::Rating: return kRating;
    case Mode::None: break;
    }
    // Without a mode no field is read, so the span is empty.
    return {};
}

// This is the union over both modes, so an id here can also be an input: hotFlow is written by
// design but read by rating, and hotOutlet the other way round.
std::span<const int> fieldsWritten()
{
    // Design writes mh, Qd, ΔTm, the best point, V, A/V and the losses; rating
    // writes Tho, Tco, Qcal, ΔTm and the best point.
    static constexpr int kWritten[] = {field::hotFlow,
                                       field::hotOutlet,
                                       field::coldOutlet,
                                       field::duty,
                                       field::meanTemperatureDifference,
                                       field::innerDiameter,
                                       field::outerDiameter,
                                       field::area,
                                       field::calculatedCoefficient,
                                       field::tubeReynolds,
                                       field::shellReynolds,
                                       field::tubeNusselt,
                                       field::shellNusselt,
                                       field::requiredCoefficient,
                                       field::wallTemperature,
                                       field::tubeSideLoss,
                                       field::shellSideLoss,
                                       field::volume,
                                       field::compactness};
    return kWritten;
}

}  // namespace second

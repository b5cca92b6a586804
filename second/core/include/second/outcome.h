#pragma once
// What one click of "计算" gives back to every front: the ordered field writes,
// the tube-sheet drawing (design mode) and how the click ended; the click's own
// inputs; and what a collecting click gathers for the calculation record, the
// runners-up window and the batch tool: how each field was read, the water
// properties and film coefficients at the best point, the wall check there, the
// counts of the search and its ten best candidates. A click collects when its
// options ask for it (runFields, request.h); the writes are the same bits either way.

#include <optional>
#include <string>
#include <vector>

#include "second/calculation.h"
#include "second/exchanger.h"
#include "second/field_text.h"

namespace second {

// A field the click read: its text as typed and how it was read.
struct FieldRead {
    int id;
    std::string text;
    FieldReading reading;
};

// The two sides at the best point.
struct BestPointDetail {
    double Thm = 0, Tcm = 0, tw = 0;  // stream means and wall, °C
    HotProperties hot;                // at Thm
    ColdProperties cold;              // at Tcm
    WallProperties wall;              // at tw
    double Ret = 0, Nut = 0, ht = 0;  // tube side; ht in W/(m²·K)
    double Res = 0, Nus = 0, hs = 0;  // shell side
    double twc = 0;                   // wall temperature from the film coefficients, °C
    double wallDeviation = 0;         // |(tw − twc)/twc|, below 0.05 when the point passed
};

struct Outcome {
    // What the click writes and draws, and how it ended.
    std::vector<FieldWrite> writes;                     // in the order written
    std::optional<std::vector<DrawPrimitive>> drawing;  // set after a design calculation
    bool noSolution = false;                            // the best record stayed empty
    // The progress hook stopped the search: the click wrote nothing and drew
    // nothing, which tells nothing about a solution (noSolution stays false).
    bool stopped = false;
    int rowsDone = 0, rowsTotal = 0;  // where it stopped

    // The click's own inputs.
    FieldTexts fields;
    Mode mode = Mode::None;
    Arrangement arrangement = Arrangement::Aligned;
    int clientWidth = 0;

    // What a collecting click gathered; empty otherwise, and of a stopped search
    // only the reads.
    std::vector<FieldRead> reads;            // the fields the mode reads, in reading order
    SearchStats stats;                       // counts of the search
    std::optional<DesignRecord> designBest;  // design mode
    std::optional<RatingRecord> ratingBest;  // rating mode
    std::optional<BestPointDetail> detail;   // when a best point was found
    std::vector<Ranked<DesignRecord>> designRunnersUp;
    std::vector<Ranked<RatingRecord>> ratingRunnersUp;
};

// The values the runners-up show, best first, each row in column order — design:
// di, do, tw, Ucal, Ureq, deviation; rating: Tho, tw, Qcal, Qd, deviation. No rows
// when no mode is selected.
std::vector<std::vector<double>> runnersUpValues(const Outcome& outcome);

}  // namespace second

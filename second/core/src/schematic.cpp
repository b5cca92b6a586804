#include "second/schematic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace second {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

// Pixel coordinates are formed in 64 bits and kept within int at the end,
// which only matters for absurd client widths.
int px(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

struct Offset {
    int dx, dy;  // top-left corner of a tube, x from Rx
};

// Tubes that fill the space between the triangle and the shell, z = 4 … 8.
const std::vector<Offset>& extraTubes(int z, Arrangement arrangement)
{
    static const std::vector<Offset> aligned[5] = {
        {{-190, 60}},
        {{-165, 60}, {-190, 85}},
        {{-140, 60}, {-165, 85}, {-190, 110}},
        {{-115, 60}, {-140, 85}, {-165, 110}, {-190, 135}},
        {{-65, 35},
         {-90, 60},
         {-115, 85},
         {-140, 110},
         {-165, 135},
         {-190, 160},
         {-215, 185},
         {-90, 85},
         {-115, 110},
         {-140, 135},
         {-165, 160}},
    };
    static const std::vector<Offset> staggered[5] = {
        {{-190, 60}},
        {{-165, 60}},
        {{-140, 60}, {-153, 85}, {-190, 110}},
        {{-115, 60}, {-128, 85}, {-165, 110}, {-178, 135}},
        {{-90, 60},
         {-103, 85},
         {-140, 110},
         {-153, 135},
         {-190, 160},
         {-203, 185},
         {-115, 110},
         {-128, 135},
         {-165, 160}},
    };
    static const std::vector<Offset> none;
    if (z < 4 || z > 8 || arrangement == Arrangement::None)
        return none;
    return arrangement == Arrangement::Aligned ? aligned[z - 4] : staggered[z - 4];
}

}  // namespace

double shellRadius(double z) { return 25 * (z - 1) + 40; }

std::vector<DrawPrimitive> tubeSheetDrawing(double z, Arrangement arrangement, int clientWidth)
{
    const std::int64_t Rx = clientWidth;
    const std::int64_t left = Rx - kSchematicSize;  // the square's left edge, the shell's centre
    std::vector<DrawPrimitive> out;

    // The white square, outlined with the default black pen.
    out.push_back({DrawPrimitive::Kind::Rect, px(left), 0, px(Rx), kSchematicSize, 0, 0, 0, 0, kBlack, kWhite});

    // A tube count that is not a number, or so large that the shell would be
    // drawn far off the screen, gets only the square.
    const double radius = shellRadius(z);
    if (!std::isfinite(z) || !(z >= 0) || !(radius <= kLargestShellRadius))
        return out;
    const auto rq = static_cast<std::int64_t>(radius);
    const auto rows = static_cast<std::int64_t>(z);

    // The shell: quarter circle of radius rq about the square's top-left
    // corner, counter-clockwise from (left, rq) to (left + rq, 0).
    out.push_back({DrawPrimitive::Kind::Arc, px(left - rq), px(-rq), px(left + rq), px(rq), px(left), px(rq),
                   px(left + rq), 0, kRed, std::nullopt});

    auto tube = [&](std::int64_t x, std::int64_t y) {
        out.push_back({DrawPrimitive::Kind::Ellipse, px(x), px(y), px(x + kTubeDiameter), px(y + kTubeDiameter), 0, 0,
                       0, 0, kRed, kWhite});
    };
    // One row of tubes from x0 rightwards; tubes from Rx on are off the client area.
    auto row = [&](std::int64_t x0, std::int64_t y, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t x = x0 + 25 * i;
            if (x >= Rx)
                break;
            tube(x, y);
        }
    };

    if (arrangement == Arrangement::Aligned) {
        // Row j at y = 10 + 25 j with z − j tubes.
        for (std::int64_t j = 0; j < rows; ++j) {
            const std::int64_t y = 10 + 25 * j;
            if (y >= kClientHeight)
                break;
            row(Rx - 240, y, rows - j);
        }
    } else if (arrangement == Arrangement::Staggered) {
        // Even rows first (y = 10 + 50 j, z − 2j tubes), then the odd rows
        // shifted 12 px right (y = 35 + 50 j, z − 1 − 2j tubes).
        for (std::int64_t j = 0; rows - 2 * j > 0; ++j) {
            const std::int64_t y = 10 + 50 * j;
            if (y >= kClientHeight)
                break;
            row(Rx - 240, y, rows - 2 * j);
        }
        for (std::int64_t j = 0; rows - 1 - 2 * j >= 1; ++j) {
            const std::int64_t y = 35 + 50 * j;
            if (y >= kClientHeight)
                break;
            row(Rx - 228, y, rows - 1 - 2 * j);
        }
    }
    // The extra tubes all lie inside the square.
    if (rows >= 4 && rows <= 8)
        for (const Offset& t : extraTubes(static_cast<int>(rows), arrangement))
            tube(Rx + t.dx, t.dy);
    return out;
}

}  // namespace second

/*
 * Adds a tabulated background onto values already in a target curve, pairing points in flat order
 * or interpolating by abscissa. AddBackground lets ChooseBackgroundMatch pick the way and calls
 * the matching function. OrderAndTrimFiles is a separate, earlier step that puts the files in the
 * ascending order the interpolation relies on. The functions share no state; results pass through
 * the curves given by reference.
 */
#include "data/backgrounds/BackgroundCurve.h"

#include <cmath>
#include <optional>
#include <utility>

#include "language/math/GeneralMethods.h"

namespace Dovrakel::Objects::Functions {

using Math::GeneralMethods;

namespace {

std::size_t PointCount(const Curve& curve)
{
    std::size_t n = 0;
    for (const auto& file : curve) n += file.size();
    return n;
}

// The data x walked in flat order against the background x in flat order.
bool SameAbscissae(const Curve& fileX, const Curve& xValues)
{
    // m is the file and k the place in it. The inner loop also steps over empty files: with sizes
    // 2, 0, 3 the third point is the first of the last file.
    std::size_t m = 0, k = 0;
    for (const auto& segment : xValues) {
        for (const double x : segment) {
            while (m < fileX.size() && k >= fileX[m].size()) {
                ++m;
                k = 0;
            }
            if (m == fileX.size()) return false;
            if (std::fabs(x - fileX[m][k]) > SameXTolerance) return false;
            ++k;
        }
    }
    return true;
}

// The straight line through (x0, y0) and (x1, y1) at x.
double Line(double x0, double y0, double x1, double y1, double x)
{
    return y0 + ((y1 - y0) * (x - x0)) / (x1 - x0);
}

}  // namespace

bool IsBackgroundConsistent(const Curve& fileX, const Curve& fileY)
{
    if (fileX.size() != fileY.size()) return false;
    for (std::size_t m = 0; m < fileX.size(); ++m) {
        if (fileX[m].size() != fileY[m].size()) return false;
        for (const double x : fileX[m])
            if (std::isnan(x)) return false;
    }
    return true;
}

BackgroundMatch ChooseBackgroundMatch(const Curve* fileX, const Curve& fileY, const Curve& xValues)
{
    // The null test must come before the dereference, and it means that ByX is never returned
    // without x files. Comparing the counts first makes the one-way walk of SameAbscissae enough,
    // since it would not notice surplus background points.
    if (fileX == nullptr || !IsBackgroundConsistent(*fileX, fileY)) return BackgroundMatch::ByPosition;
    if (PointCount(fileY) != PointCount(xValues)) return BackgroundMatch::ByX;
    return SameAbscissae(*fileX, xValues) ? BackgroundMatch::ByPosition : BackgroundMatch::ByX;
}

void AddBackgroundByPosition(const Curve& fileY, Curve& target)
{
    // Segment borders need not agree: with files of 2 and 3 points, the third point of the first
    // data segment takes the first y of the second file.
    std::size_t m = 0, k = 0;
    for (auto& segment : target) {
        for (double& value : segment) {
            while (m < fileY.size() && k >= fileY[m].size()) {
                ++m;
                k = 0;
            }
            // A background shorter than the data adds nothing to the points it lacks.
            if (m == fileY.size()) return;
            value += fileY[m][k++];
        }
    }
}

void AddBackgroundByX(const Curve& fileX, const Curve& fileY, const Curve& xValues, Curve& target)
{
    // One empty file leaves the whole target unchanged, because the walk below reads the first and
    // last point of the files without checking.
    if (fileX.empty()) return;
    for (const auto& file : fileX)
        if (file.empty()) return;

    const std::size_t lastFile = fileX.size() - 1;
    std::size_t m = 0;
    int k = 0;
    for (std::size_t s = 0; s < xValues.size() && s < target.size(); ++s) {
        for (std::size_t j = 0; j < xValues[s].size() && j < target[s].size(); ++j) {
            const double x = xValues[s][j];
            const std::vector<double>* bx = &fileX[m];
            int last = static_cast<int>(bx->size()) - 1;
            for (;;) {
                // The code below takes k as the tabulated point at or before x. If one file ends
                // at 10 and the next starts at 12, x = 11 stays in the first and is bridged, while
                // x = 12 moves on and is searched again.
                GeneralMethods::GetIndexX(*bx, x, k);
                // Past the end of this file and at or beyond the start of the next: go on there.
                if (k == last && x - (*bx)[static_cast<std::size_t>(k)] > SameXTolerance && m != lastFile &&
                    x >= fileX[m + 1][0]) {
                    ++m;
                    k = 0;
                    bx = &fileX[m];
                    last = static_cast<int>(bx->size()) - 1;
                    continue;
                }
                break;
            }
            const std::vector<double>& by = fileY[m];
            const auto kk = static_cast<std::size_t>(k);
            const double xk = (*bx)[kk];
            double& out = target[s][j];
            // A tabulated point is used as it stands, without reading a neighbour. Otherwise,
            // between (10, 100) and (10.5, 110), x = 10.1 adds 102; across a gap from (10, 4) to
            // (12, 8), x = 11 adds 6.
            if (std::fabs(xk - x) < SameXTolerance) {
                out += by[kk];
            } else if (m == 0 && k == 0 && x - fileX[0][0] < -SameXTolerance) {
                // Before the first background point.
            } else if (m == lastFile && k == last && x - xk > SameXTolerance) {
                // Beyond the last background point: nothing here nor at any later point.
                return;
            } else if (k < last) {
                out += Line(xk, by[kk], (*bx)[kk + 1], by[kk + 1], x);
            } else {
                // In the gap between this file and the next.
                out += Line(xk, by[kk], fileX[m + 1][0], fileY[m + 1][0], x);
            }
        }
    }
}

void AddBackground(const Curve* fileX, const Curve& fileY, const Curve& xValues, Curve& target)
{
    if (ChooseBackgroundMatch(fileX, fileY, xValues) == BackgroundMatch::ByPosition)
        AddBackgroundByPosition(fileY, target);
    else
        AddBackgroundByX(*fileX, fileY, xValues, target);
}

std::size_t OrderAndTrimFiles(Curve& fileX, Curve& fileY)
{
    const std::size_t n = fileX.size();
    if (n < 2 || fileY.size() != n) return 0;

    // Ordering: swap the first pair out of order and start again from the first file.
    for (std::size_t i = 0; i + 1 < n;) {
        const auto& a = fileX[i];
        const auto& b = fileX[i + 1];
        // Both comparisons are strict, so files with equal ranges are not swapped; otherwise the
        // restart from the first file would repeat forever. A pair with an empty file is passed
        // over.
        if (!a.empty() && !b.empty() && (a.front() > b.front() || (a.front() == b.front() && b.back() < a.back()))) {
            std::swap(fileX[i], fileX[i + 1]);
            std::swap(fileY[i], fileY[i + 1]);
            i = 0;
        } else {
            ++i;
        }
    }

    // Overlaps: file i keeps its points up to the last one below the next file's first x.
    std::vector<std::optional<std::size_t>> cuts(n);
    bool anyCut = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto& x = fileX[i];
        if (x.empty() || fileX[i + 1].empty()) continue;
        const double f = fileX[i + 1].front();
        if (!(x.back() > f)) continue;
        // The search only gives a starting place; the loop then steps back below f. For 10, 11,
        // 12, 13 and f = 12 the cut is 1, so two points stay and two are removed.
        int cut = GeneralMethods::GetIndexX(x, f);
        while (cut > 0 && x[static_cast<std::size_t>(cut)] >= f) --cut;
        cuts[i] = static_cast<std::size_t>(cut);
        anyCut = true;
    }
    // The files may still have been reordered when 0 is returned.
    if (!anyCut) return 0;

    std::size_t removed = 0;
    Curve keptX, keptY;
    for (std::size_t i = 0; i < n; ++i) {
        if (!cuts[i]) {
            keptX.push_back(std::move(fileX[i]));
            keptY.push_back(std::move(fileY[i]));
            continue;
        }
        const std::size_t c = *cuts[i];
        if (c == 0) {
            removed += fileX[i].size();
            continue;
        }
        removed += fileX[i].size() - (c + 1);
        fileX[i].resize(c + 1);
        // Shrinks only, since resizing a shorter y array would pad it with zeros.
        if (fileY[i].size() > c + 1) fileY[i].resize(c + 1);
        keptX.push_back(std::move(fileX[i]));
        keptY.push_back(std::move(fileY[i]));
    }
    fileX = std::move(keptX);
    fileY = std::move(keptY);
    return removed;
}

}  // namespace Dovrakel::Objects::Functions

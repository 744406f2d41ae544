// DataXYE: the loading pipeline run before every calculation: file
// parameters to readers, files read again only after they were written
// again, point order, overlap and range checks of an experimental pattern,
// the calculation arrays and the weights.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

#include "data/DataXYE.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/IPools.h"
#include "language/math/GeneralMethods.h"
#include "language/objects/WordText.h"

namespace Dovrakel::Objects::Data {

namespace {

constexpr double Largest = std::numeric_limits<double>::max();
// lowest() is the most negative double, while min() would be the smallest positive one. A maximum
// search started there gives way to a negative value too.
constexpr double Lowest = std::numeric_limits<double>::lowest();
using Plinthos::NaN;

// Rounded to 12 decimals, halves to even (the default rounding mode); not
// rounded from 1e16 up, where a double has no fractional digits.
double Round12(double value)
{
    // The test is negated so that NaN, for which every comparison is false, is returned unchanged
    // as well. In the normal case 10.02 - 10 gives 0.01999999999999957, which comes back as 0.02.
    if (!(std::fabs(value) < 1e16)) return value;
    return std::nearbyint(value * 1e12) / 1e12;
}

// Looks at the last path component alone: "a.xye" has an extension, while "run.d/scan" and ".xye"
// have none. ProcessParameters tells files from labels by this test.
bool HasExtension(const std::string& text) { return std::filesystem::path(text).has_extension(); }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// The order matters: bounds and steps are needed to correct the points, and the arrays and weights
// need the final points. A simulation class stops once its parameters are handled and reads no
// files here.
void DataXYE::ProcessDataFilesBeforeCalcule()
{
    // The charts of the last pattern keep the points it was calculated on.
    KeepChartPoints();
    if (parametersPending) {
        ProcessParameters();
        parametersPending = false;
    }
    if (IsSimulationClass()) return;
    GetExperimentalData();
    GetXYMinMax();
    CorrectExperimentalData();
    if (IsCancelled()) return;
    // Limited to a run with changed files, because otherwise GetExperimentalData keeps the arrays
    // of the last run. Optionals without a value are passed as null. When Apply returns false, the
    // preparation ends before arrays and weights are made.
    if (excludeRegion && !pools()->get_IsSimulating() && XYEChanged() && points.xValues) {
        if (!excludeRegion->Apply(&carrier.CarrierToCalcule, *points.xValues,
                                  points.yValues ? &*points.yValues : nullptr,
                                  points.eValues ? &*points.eValues : nullptr,
                                  points.steps ? &*points.steps : nullptr))
            return;
        GetXYMinMax();
        if (IsCancelled()) return;
    }
    // Sizes are taken from points.xValues, so this must follow the trimming and the excluded
    // regions.
    PreparaArraysToCalcule();
    CalculeW();
}

// Sorts the parameters into one leading label and a list of files. "Cu", "a.xye", "b.xye" gives
// the label "Cu" and two readers. Readers already present are reused by position and given the new
// path.
void DataXYE::ProcessParameters()
{
    std::vector<std::string> texts;
    // A null parameter becomes an empty text, so the indexes reported later still match the
    // parameter list. Having no extension, it counts as a label.
    if (Parameters)
        for (const auto& p : *Parameters) texts.push_back(p ? p->ToString() : std::string());

    const auto files = std::count_if(texts.begin(), texts.end(), HasExtension);
    const auto labels = static_cast<std::ptrdiff_t>(texts.size()) - files;
    if (files == 0) {
        // A text without an extension that names a folder beside the script was meant as the data.
        const std::string folder = pools()->get_WorkFolder();
        const auto named = std::find_if(texts.begin(), texts.end(), [&folder](const std::string& text) {
            std::error_code error;
            const std::filesystem::path path = folder.empty() ? std::filesystem::path(text)
                                                              : std::filesystem::path(folder) / text;
            // An empty text is excluded because, joined to the folder, it would name the script's
            // folder itself. The overload with an error code returns false on a failed lookup
            // where the other one would throw.
            return !text.empty() && std::filesystem::is_directory(path, error);
        });
        pools()->ErrorsWrite(Line(), 1143, ObjectClass(),
                             named != texts.end() ? "\"" + *named + "\" is a folder, not a data file"
                                                  : std::string("No file name was passed as a parameter"));
    }
    // Removes a label left from an earlier parameter list.
    if (labels == 0) label.clear();
    if (labels >= 2) pools()->ErrorsWrite(Line(), 1132, ObjectClass(), "Only one parameter type label");
    if (IsCancelled()) return;

    std::size_t k = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!HasExtension(texts[i])) {
            // A label is accepted at index 0; anywhere else a text without an extension is
            // reported and gets no reader.
            if (i == 0) {
                label = texts[i];
            } else {
                pools()->ErrorsWrite(Line(), 2410, ObjectClass(),
                                     "Parameter (index " + std::to_string(i) +
                                         ") don't have file name format, must have a extension (exemple \".xye\")");
            }
            continue;
        }
        // Counts files, not parameters: after a leading label, texts[1] belongs to readers[0].
        ++k;
        // A relative name is taken against the script's folder; an absolute one as it stands.
        const std::string folder = pools()->get_WorkFolder();
        const std::string path =
            folder.empty() ? texts[i] : (std::filesystem::path(folder) / texts[i]).string();
        if (readers.size() < k) readers.emplace_back();
        readers[k - 1].SetPathFile(path);
        readers[k - 1].WrittenName = texts[i];
        if (IsCancelled()) return;
    }
    // Drops the readers left over from a longer list, so that GetExperimentalData makes one
    // segment for each file named now.
    readers.resize(k);
}

// Works in two passes. The first lets each reader check its file and records what was refused; the
// second parses the texts, reader i filling segment i of x, y and e.
void DataXYE::GetExperimentalData()
{
    if (IsCancelled() || readers.empty()) return;
    // A file too large for the memory left is refused like one too large to be taken.
    const auto outOfMemory = [this](const std::string& path) {
        pools()->ErrorsWrite(Line(), 130, ObjectClass(),
                             "The file \"" + FileName(path) + "\" can't be read: not enough memory");
    };
    for (DataFileReader& reader : readers) {
        std::optional<std::string> message;
        try {
            message = reader.Process();
        } catch (const std::bad_alloc&) {
            // The loop goes on, so the remaining files still get their own check and record. In
            // the parsing pass below, running out of memory ends the method instead.
            outOfMemory(reader.PathFile);
            continue;
        }
        if (!message || IsBlank(*message)) continue;
        // A missing file is named as written, on the line of the object that names it; what the
        // reader refused unread belongs to that object too.
        if (reader.LastRefusal == DataFileReader::Refusal::Missing)
            pools()->ErrorsWrite(Line(), 110, ObjectClass(), *message);
        else
            pools()->ErrorsWrite(Line(), 130, ObjectClass(), *message);
    }
    if (IsCancelled()) return;

    // One changed file makes all of them be parsed again. CorrectExperimentalData may have
    // swapped, cut or dropped segments, so the stored ones need not match the readers by index any
    // more.
    if (points.xValues && points.yValues && points.eValues && !XYEChanged()) return;
    const std::size_t n = readers.size();
    if (!points.xValues || !points.yValues || !points.eValues || points.xValues->size() != n ||
        points.yValues->size() != n || points.eValues->size() != n) {
        points.xValues.emplace(n);
        points.yValues.emplace(n);
        points.eValues.emplace(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        DataArray x, y, e;
        const std::string name = FileName(readers[i].PathFile);
        // Compared after parsing: a higher count means ReadXYE has already recorded a fault in
        // this file, and a second message is left out.
        const std::int32_t errorsBefore = pools()->ErrorsCount();
        try {
            readers[i].ReadTextAgain();
            xyeText->ReadXYE(readers[i].Text, x, y, e, pools(), name);
        } catch (const std::bad_alloc&) {
            outOfMemory(readers[i].PathFile);
            return;
        }
        (*points.xValues)[i] = x ? std::move(*x) : std::vector<double>();
        (*points.yValues)[i] = y ? std::move(*y) : std::vector<double>();
        (*points.eValues)[i] = e ? std::move(*e) : std::vector<double>();
        // A file of a wrong pattern has its own record already; an unreadable
        // or empty one, and one of a single point (which has no step), are
        // named here.
        if (pools()->ErrorsCount() != errorsBefore) continue;
        const std::size_t count = (*points.xValues)[i].size();
        // Noted before the text is released, so the checks below can still tell a file without
        // text from one without points.
        const bool read = readers[i].Text.has_value();
        readers[i].ReleaseText();
        if (!read)
            pools()->ErrorsWrite(Line(), 130, ObjectClass(), "The file \"" + name + "\" can't be read");
        else if (count == 0)
            pools()->ErrorsWrite(Line(), 150, ObjectClass(), "The file \"" + name + "\" has no points");
        else if (count == 1)
            pools()->ErrorsWrite(Line(), 150, ObjectClass(), "The file \"" + name + "\" has only one point");
    }
}

// Takes the extremes over all segments, the step of each segment, the number of points and, for
// measured data, the points out of order. A simulation reads y from yCalculated and does not
// depend on changed files. It has to run again whenever segments are moved or cut.
void DataXYE::GetXYMinMax()
{
    const bool simulating = pools()->get_IsSimulating();
    if (!simulating && (IsCancelled() || !XYEChanged())) return;
    if (!points.xValues || points.xValues->empty() || points.xValues->front().empty()) return;

    auto& data = carrier.CarrierToCalcule;
    // Each extreme is a whole point. The compared coordinate starts at the far limit so that the
    // first ordinary value replaces it, and the other coordinate comes along from the same point.
    data.XMin = {Largest, 0.0};
    data.XMax = {Lowest, 0.0};
    data.YMin = {0.0, Largest};
    data.YMax = {0.0, Lowest};
    const Segments& xs = *points.xValues;
    points.steps.emplace(xs.size(), NaN);
    pointCount = 0;
    outOfOrder.reset();
    const bool checkOrder = IsExactlyExperimental() && !simulating;

    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::vector<double>& x = xs[i];
        const auto yOf = [&](std::size_t j) {
            // Without calculated values y is NaN, which fails both comparisons below and leaves
            // the y extremes at their starting values.
            if (simulating) return yCalculated ? (*yCalculated)[i][j] : NaN;
            return (*points.yValues)[i][j];
        };
        double step = x.size() >= 2 ? Round12(x[1] - x[0]) : NaN;
        pointCount += static_cast<std::int32_t>(x.size());
        std::size_t m = 0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double y = yOf(j);
            if (x[j] < data.XMin.X) data.XMin = {x[j], y};
            if (x[j] > data.XMax.X) data.XMax = {x[j], y};
            if (y < data.YMin.Y) data.YMin = {x[j], y};
            if (y > data.YMax.Y) data.YMax = {x[j], y};
            if (j + 1 >= x.size()) continue;
            // One uneven gap turns the step into NaN for the rest of the segment, and NaN is what
            // marks it as uneven. For x = 10, 10.02, 10.05 the step starts as 0.02 and the gap of
            // 0.03 ends it.
            if (!std::isnan(step)) {
                const bool uneven = simulating ? Round12(x[j + 1] - x[j]) != step
                                               : std::fabs(x[j + 1] - x[j] - step) > 1e-12;
                if (uneven) step = NaN;
            }
            if (checkOrder) {
                // Against the running maximum: an equal x is out of order too.
                if (x[j + 1] > x[m]) {
                    // m moves just on a new maximum. For x = 10, 12, 11, 11.5, 13 it stays on 12,
                    // so indexes 2 and 3 are both listed, although 11.5 is greater than its
                    // neighbour 11.
                    m = j + 1;
                } else {
                    // Created at the first misplaced point, so outOfOrder without a value means
                    // that none was found.
                    if (!outOfOrder) outOfOrder.emplace(xs.size());
                    (*outOfOrder)[i].push_back(static_cast<std::int32_t>(j + 1));
                }
            }
        }
        (*points.steps)[i] = Round12(step);
    }

    std::size_t n = 0;
    if (outOfOrder)
        for (const auto& list : *outOfOrder) n += list.size();
    if (n > 0) {
        // Integer division drops the fraction: 3 of 200 points gives 300 / 200 = 1. The divisor
        // can't be zero here, since a listed point has been counted.
        const auto share = static_cast<std::int64_t>(100 * n) / pointCount;
        pools()->ErrorsWrite(Line(), 150, ObjectClass(),
                             std::to_string(n) + " (" + Plinthos::Numbers::Format(static_cast<double>(share), "G2") +
                                 "%) points of experimental data are not in ascending order");
    }
}

// Puts the files in order of their first x, then cuts the end of a file that runs into the next
// one. The three columns are changed together so that segment i stays one file's data.
void DataXYE::CorrectExperimentalData()
{
    if (!IsExactlyExperimental() || IsCancelled() || !XYEChanged()) return;
    if (!points.xValues || !points.yValues || !points.eValues) return;
    Segments& xs = *points.xValues;
    Segments& ys = *points.yValues;
    Segments& es = *points.eValues;
    // Files that gave no points take no part in the ordering and trimming.
    const auto usable = [&](std::size_t i) { return !xs[i].empty(); };

    bool changed = false;
    for (std::size_t i = 0; i + 1 < xs.size();) {
        // Files with the same first x are ordered by their last x, so 10 to 30 comes before 10 to
        // 50. The cut below then drops the shorter one, as none of its ascending points lies below
        // 10.
        const bool swap = usable(i) && usable(i + 1) &&
                          (xs[i].front() > xs[i + 1].front() ||
                           (xs[i].front() == xs[i + 1].front() && xs[i + 1].back() < xs[i].back()));
        if (swap) {
            std::swap(xs[i], xs[i + 1]);
            std::swap(ys[i], ys[i + 1]);
            std::swap(es[i], es[i + 1]);
            changed = true;
            // Back to the start, because the segment just moved down may belong further down
            // still. First x values 40, 10, 25 become 10, 40, 25 and then 10, 25, 40.
            i = 0;
        } else {
            ++i;
        }
    }
    if (changed) GetXYMinMax();  // the steps follow the new order

    // The cut of file i: its last point below the first x of the next file.
    std::vector<std::optional<std::size_t>> cuts(xs.size());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        // A last x equal to the next file's first x is not treated as an overlap.
        if (!usable(i) || !usable(i + 1) || !(xs[i].back() > xs[i + 1].front())) continue;
        const double f = xs[i + 1].front();
        const std::span<const double> steps =
            points.steps ? std::span<const double>(*points.steps) : std::span<const double>();
        int cut = Math::GeneralMethods::GetIndexX(xs, static_cast<int>(i), steps, f);
        // The index found is a starting point: it is forced into the segment, then lowered until
        // its x is below f. With x = 10, 20, 30, 40, 50 and f = 35, index 3 becomes 2 and three
        // points stay.
        cut = std::clamp(cut, 0, static_cast<int>(xs[i].size()) - 1);
        while (cut > 0 && xs[i][static_cast<std::size_t>(cut)] >= f) --cut;
        cuts[i] = static_cast<std::size_t>(cut);
    }
    if (std::any_of(cuts.begin(), cuts.end(), [](const auto& c) { return c.has_value(); })) {
        std::size_t removed = 0;
        Segments keptX, keptY, keptE;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // A cut at 0 would leave one point at most, which has no step, so the whole file is
            // dropped from the three columns.
            if (cuts[i] && *cuts[i] == 0) {
                removed += xs[i].size();
                continue;
            }
            if (cuts[i]) {
                const std::size_t keep = *cuts[i] + 1;
                removed += xs[i].size() - keep;
                xs[i].resize(keep);
                // Shrinks but does not grow, so a column shorter than x is not filled up with
                // zeros.
                if (ys[i].size() > keep) ys[i].resize(keep);
                if (es[i].size() > keep) es[i].resize(keep);
            }
            keptX.push_back(std::move(xs[i]));
            keptY.push_back(std::move(ys[i]));
            keptE.push_back(std::move(es[i]));
        }
        xs = std::move(keptX);
        ys = std::move(keptY);
        es = std::move(keptE);
        pools()->TerminalWrite(1, "Different data files with overlapped x range. " + std::to_string(removed) +
                                      " points were removed");
        changed = true;
    }
    // Steps, point count and order list are held by segment index and are out of date once a
    // segment was moved, cut or dropped.
    if (changed) GetXYMinMax();

    const auto& data = carrier.CarrierToCalcule;
    // Tested on the bounds taken after trimming, so points already cut do not count. The limits 0
    // and 180 themselves pass.
    if (data.XMin.X < 0 || !(data.XMax.X <= 180))
        pools()->ErrorsWrite(Line(), 150, ObjectClass(), "Experimental data with x outside of the limits 0 and 180 2Theta");
    if (data.YMin.Y < 0) pools()->ErrorsWrite(Line(), 150, ObjectClass(), "Experimental data with y less than 0");
}

// Gives each x segment calculation arrays of its own length. An array that has no value by choice,
// to save memory, counts as fitting in the loop below.
void DataXYE::PreparaArraysToCalcule()
{
    if (IsCancelled() || !XYEChanged()) return;
    if (!points.xValues || points.xValues->empty() || points.xValues->front().empty()) return;
    const Segments& xs = *points.xValues;
    const std::size_t n = xs.size();
    // Nothing of the program reads the difference: a large pattern does not hold it.
    const bool keepDifference = KeepsScratch(xs);
    if (!yCalculated || yCalculated->size() != n || !points.yValues || points.yValues->size() != n) {
        yCalculated.emplace(n);
        background.emplace(n);
        difference.emplace(n);
    }
    if (!keepDifference) difference.reset();
    else if (!difference || difference->size() != n) difference.emplace(n);
    // A large pattern of functions alone sums them into yCalculated itself.
    if (!keepDifference && PatternIsFunctionsAlone()) background.reset();
    else if (!background || background->size() != n) background.emplace(n);
    // The derivative passes make their work array when they first need it.
    work.reset();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = xs[i].size();
        const bool yFits = points.yValues && i < points.yValues->size() && (*points.yValues)[i].size() == length;
        const bool differenceFits = !difference || (*difference)[i].size() == length;
        const bool backgroundFits = !background || (*background)[i].size() == length;
        // A segment whose arrays all fit keeps its values; if one does not, its arrays start from
        // zero together.
        if ((*yCalculated)[i].size() == length && yFits && backgroundFits && differenceFits) continue;
        (*yCalculated)[i].assign(length, 0.0);
        if (background) (*background)[i].assign(length, 0.0);
        if (difference) (*difference)[i].assign(length, 0.0);
    }
}

}  // namespace Dovrakel::Objects::Data

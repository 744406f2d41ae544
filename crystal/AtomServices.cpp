#include "crystal/AtomServices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "crystal/AtomInfo.h"
#include "foundation/Blanks.h"
#include "foundation/ContainerExceptions.h"
#include "foundation/Locator.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberParse.h"
#include "language/math/GeneralMethods.h"

namespace Dovrakel::Objects::Atoms {
namespace {

using Plinthos::IsBlank;
using Plinthos::VuskResult;
using Plinthos::DependencyInjection::ArgumentException;
using Plinthos::Numbers::NumberStyles;

constexpr NumberStyles kNumberStyle = NumberStyles::Float | NumberStyles::AllowThousands | NumberStyles::AllowTrailingSign;

ArgumentException ArgumentNull(const std::string& name) {
    return ArgumentException("Value cannot be null. (Parameter '" + name + "')", name);
}

// The lines of a text cut at every line feed (a carriage return stays on its line),
// without the blank lines at its beginning and end.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const auto blank = [](std::string_view line) { return IsBlank(line); };
    const auto first = std::find_if_not(lines.begin(), lines.end(), blank);
    const auto last = std::find_if_not(lines.rbegin(), std::make_reverse_iterator(first), blank).base();
    return {first, last};
}

// Tab-separated fields; runs of tabs count as one separator, spaces separate nothing.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t end = line.find('\t', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

DataFileFormatException FormatError(const std::string& path, std::string_view line) {
    return DataFileFormatException("The line \"" + std::string(line) + "\" of " + path +
                                   " does not hold the numbers its row needs.");
}

// Field `index` of a data line as a number.
double Number(const std::vector<std::string_view>& fields, std::size_t index, const std::string& path,
              std::string_view line) {
    if (index >= fields.size()) throw FormatError(path, line);
    const std::optional<double> value = Plinthos::Numbers::ParseDouble(fields[index], kNumberStyle);
    if (!value) throw FormatError(path, line);
    return *value;
}

template <class Row>
Row ReadRow(std::string_view line, const std::string& path);

template <>
ASFExpInfo ReadRow<ASFExpInfo>(std::string_view line, const std::string& path) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 3) throw FormatError(path, line);
    return {Number(f, 0, path, line), Number(f, 1, path, line), Number(f, 2, path, line)};
}

template <>
AbsExpInfo ReadRow<AbsExpInfo>(std::string_view line, const std::string& path) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 2) throw FormatError(path, line);
    return {Number(f, 0, path, line), Number(f, 1, path, line)};
}

// Bisection over the data lines (line 0 is the header) for the line near energy e. A
// line without fields is stepped over; a line whose energy equals e (or is NaN) ends
// the search. Nothing when the search leaves the lines.
std::optional<int> Bisect(const std::vector<std::string_view>& lines, double e, const std::string& path) {
    const int n = static_cast<int>(lines.size());
    int low = 1;
    int high = n - 1;
    int mid = (n - 2) / 2 + 1;
    // The search shrinks [low, high] or steps forward; the bound only guards against a
    // file shaped to keep it going.
    for (int step = 0; step <= 2 * n + 64; ++step) {
        if (mid < 0 || mid >= n) return std::nullopt;
        const std::vector<std::string_view> fields = Fields(lines[static_cast<std::size_t>(mid)]);
        if (fields.empty()) {
            ++mid;
        } else {
            const double v = Number(fields, 0, path, lines[static_cast<std::size_t>(mid)]);
            if (v < e)
                low = mid;
            else if (v > e)
                high = mid;
            else
                break;
            mid = low + (high - low) / 2;
        }
        if (mid - low <= 1 && high - mid <= 1) break;
    }
    if (mid < 0 || mid >= n) return std::nullopt;
    return mid;
}

// Puts a row into the ascending cache: after every row of lower energy, dropped when a
// row of the same energy is there already.
template <class Row>
void Insert(std::vector<Row>& rows, const Row& row) {
    const auto p = std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Energy < row.Energy; });
    const auto at = rows.begin() + p;
    if (at != rows.end() && at->Energy == row.Energy) return;
    rows.insert(at, row);
}

// What differs between the two kinds of element file.
struct FileKind {
    std::string_view Folder;
    std::string_view Extension;
    std::string MissingStart;  // followed by the symbol
    std::string MissingEnd;
    std::string BlankEnd;      // the blank-file message: MissingStart, symbol, BlankEnd
    std::string NoDataStart;   // followed by the symbol, " at ", the energy and NoDataEnd
    std::string NoDataEnd;
};

const FileKind kScatteringFiles{"HenkeASF", ".nff", "There aren't scattering anomalous information of ",
                                ". fn's are 0", " in database. fn's are 0",
                                "There aren't scattering anomalous information of ", " eV"};
const FileKind kAbsorptionFiles{"Abs", ".txt", "There aren't atomic absorption information of ", ".", ".",
                                "There aren't atomic absorption information of ", " eV."};

// Only one or two ASCII letters name a file; anything else would reach outside the
// folder or name no element.
bool IsFileSymbol(std::string_view symbol) {
    return (symbol.size() == 1 || symbol.size() == 2) &&
           std::all_of(symbol.begin(), symbol.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The cached rows that bracket energy e, the cache refilled from the element's file
// when empty; or the failed result.
template <class Row>
struct Bracket {
    std::optional<VuskResult> Failure;
    const Row* Low = nullptr;
    const Row* High = nullptr;

    // A column of the two rows interpolated linearly in energy at e.
    double At(double Row::*column, double e) const {
        return Math::GeneralMethods::Interpolation(Low->Energy, Low->*column, High->Energy, High->*column, e);
    }
};

template <class Row>
Bracket<Row> Locate(const FileKind& kind, const std::string& folder, const Plinthos::IFileServicesText& text,
               const std::optional<std::string>& recordSymbol, std::vector<Row>& rows, double e) {
    const std::string symbol = recordSymbol.value_or(std::string());
    if (!rows.empty() && (e < rows.front().Energy || e > rows.back().Energy)) rows.clear();

    if (rows.empty()) {
        const std::string path =
            (std::filesystem::path(folder) / kind.Folder / (Lower(symbol) + std::string(kind.Extension))).string();
        std::error_code ignored;
        if (!IsFileSymbol(symbol) || !std::filesystem::is_regular_file(path, ignored))
            return {VuskResult(false, kind.MissingStart + symbol + kind.MissingEnd)};
        const std::optional<std::string> content = text.ReadTXT(path);
        if (!content || IsBlank(*content)) return {VuskResult(false, kind.MissingStart + symbol + kind.BlankEnd)};

        const std::vector<std::string_view> lines = Lines(*content);
        const int n = static_cast<int>(lines.size());
        if (const std::optional<int> mid = Bisect(lines, e, path)) {
            const std::string_view midLine = lines[static_cast<std::size_t>(*mid)];
            const double v = Number(Fields(midLine), 0, path, midLine);
            const int start = std::max(1, v > e ? *mid - 2 : *mid - 1);
            for (int i = start; i < start + 4 && i < n; ++i)
                Insert(rows, ReadRow<Row>(lines[static_cast<std::size_t>(i)], path));
        }
    }

    std::size_t a = 0;
    while (a + 1 < rows.size() && !(rows[a + 1].Energy > e)) ++a;
    // The last row's own energy takes the last interval, whose upper end it is.
    if (a + 1 >= rows.size() && rows.size() >= 2 && e == rows.back().Energy) a = rows.size() - 2;
    if (a + 1 >= rows.size())
        return {VuskResult(false, kind.NoDataStart + symbol + " at " + Plinthos::Numbers::Format(e, "F2") + kind.NoDataEnd)};
    return {std::nullopt, &rows[a], &rows[a + 1]};
}

// Keeps the held value as the previous one, then takes the new value.
void Store(double& held, double& previous, double value) {
    if (previous != held) previous = held;
    if (value != held) held = value;
}

}  // namespace

AtomServices::AtomServices(std::shared_ptr<Plinthos::IFileServices> ifileServices)
    : fileServices_(ifileServices ? std::move(ifileServices)
                                  : Plinthos::DependencyInjection::Locator::Container().Resolve<Plinthos::IFileServices>()) {
    if (!fileServices_) throw ArgumentNull("ifileServices");
}

void AtomServices::SetDovrakelFolder(std::string_view dovrakelFolder) {
    if (IsBlank(dovrakelFolder)) throw ArgumentNull("dovrakelFolder");
    std::lock_guard lock(folderMutex_);
    dataFolder_ = dovrakelFolder;
}

std::string AtomServices::DataFolder() const {
    std::lock_guard lock(folderMutex_);
    if (dataFolder_.empty()) throw std::logic_error("AtomServices: the program folder has not been set");
    return dataFolder_;
}

Plinthos::VuskResult AtomServices::SetAtomScattering(AtomInfo& record, double energy) const {
    const auto found = Locate(kScatteringFiles, DataFolder(), *fileServices_->Text(), record.Symbol,
                              record.ScatteringRows, energy);
    if (found.Failure) return *found.Failure;
    if (!record.Scattering) record.Scattering.emplace();
    std::optional<Math::Point>& values = record.Scattering->Values;
    if (!values) values.emplace();
    Store(values->X, record.PreviousValues.X, found.At(&ASFExpInfo::F1, energy) - record.Z);
    Store(values->Y, record.PreviousValues.Y, found.At(&ASFExpInfo::F2, energy));
    return VuskResult(true);
}

Plinthos::VuskResult AtomServices::SetAbsorption(AtomInfo& record, double energy) const {
    const auto found = Locate(kAbsorptionFiles, DataFolder(), *fileServices_->Text(), record.Symbol,
                              record.AbsorptionRows, energy);
    if (found.Failure) return *found.Failure;
    const double value = found.At(&AbsExpInfo::Value, energy);
    // A change below 1e-12 is rounding, not a new absorption.
    if (std::abs(value - record.Absorption) > 1e-12) record.Absorption = value;
    return VuskResult(true);
}

}  // namespace Dovrakel::Objects::Atoms

#pragma once
// Reading and writing of XYE data files: a text of points, one per line, as
// x y [e], or a header line "xi step xf" followed by one y per line.
//
// Reading: lines end at LF, CR or CR LF; "//" starts a comment; blank lines,
// indentation and trailing blanks carry no meaning; fields are separated by
// runs of blanks, commas and tabs; numbers are culture-invariant ("NaN" and
// "Infinity" included). Writing: one line per point, numbers in the general
// format with six significant digits, each line ended by CR LF.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dovrakel {
class IPools;
}

namespace Plinthos::Text {
class Regex;
}

namespace Dovrakel::Objects::Data {

// An array of the file's points in file order; none when the text gave none.
using DataArray = std::optional<std::vector<double>>;

class DataTXTProcess {
public:
    // The most points a pattern may hold, read from a file or made by a simulation.
    static constexpr std::size_t MaximumPoints = 10'000'000;

    // Compiles the patterns of Clean once; one processor serves any number of
    // files in turn (never two threads at once).
    DataTXTProcess();
    ~DataTXTProcess();
    DataTXTProcess(const DataTXTProcess&) = delete;
    DataTXTProcess& operator=(const DataTXTProcess&) = delete;

    // The text with trailing blanks, blank lines, indentation, the final LF
    // and comments removed (in that order).
    std::string Clean(std::string_view text) const;

    // Parses an XYE text into x, y and e (first set to none). A none, empty or
    // blank text gives no arrays and no error. A text in the header form gives
    // no e. A wrong layout, a header whose range disagrees with its count of
    // values, and a field that is not a number each append one record of
    // error 140 (line 0, empty source) to the run's errors when `errors` is
    // given; after a wrong layout or a field that is not a number the arrays
    // stay none. `fileName` names the file in the detail of the last record.
    // Points with a NaN x, y or e are dropped in the column form. A text of
    // more than MaximumPoints point lines is refused with one record of 140
    // before any array is made.
    void ReadXYE(const std::optional<std::string>& text, DataArray& x, DataArray& y, DataArray& e,
                 IPools* errors, std::string_view fileName = {}) const;

    // While one of these lives, every text ReadXYE parses with `errors` given
    // and no record appended is kept with its arrays (the latest few, none of
    // more than KeptTextBytes), and a later ReadXYE of the same text, by any
    // processor of the process, copies them instead of parsing it again. The
    // interpreter holds one over a calculation whose derivatives may build the
    // script again (a build per thread reads the same files). The last to end
    // forgets what was kept.
    class KeptParses {
    public:
        KeptParses();
        ~KeptParses();
        KeptParses(const KeptParses&) = delete;
        KeptParses& operator=(const KeptParses&) = delete;
    };
    static constexpr std::size_t KeptTextBytes = std::size_t{64} << 20;

    // The text of the points: x and y, and e when some e differs from 0 (a
    // line whose e is NaN then has two fields). x and y of different lengths
    // are a programming fault (std::invalid_argument); so is an e shorter
    // than x when its column is written (std::out_of_range).
    void WriteXYE(std::string& text, const std::vector<double>& x, const std::vector<double>& y,
                  const DataArray& e) const;

private:
    void Parse(const std::string& text, DataArray& x, DataArray& y, DataArray& e, IPools* errors,
               std::string_view fileName) const;
    // Clean, carrying along the offset in `text` of every byte kept (for the
    // line number of an error).
    std::string CleanTracked(std::string_view text, std::vector<std::size_t>* origins) const;
    // Empty or only white space as the data files count it: the control blanks,
    // U+0085 and the Unicode separators (no-break space among them).
    bool IsUnicodeBlank(std::string_view text) const;

    std::unique_ptr<Plinthos::Text::Regex> trailingBlanks_;
    std::unique_ptr<Plinthos::Text::Regex> leadingWhitespace_;
    std::unique_ptr<Plinthos::Text::Regex> lineFeeds_;
    std::unique_ptr<Plinthos::Text::Regex> comments_;
    std::unique_ptr<Plinthos::Text::Regex> blank_;
};

}  // namespace Dovrakel::Objects::Data

#include "data/DataTXTProcess.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "foundation/NumberFormat.h"
#include "foundation/NumberParse.h"
#include "foundation/PrintableText.h"
#include "foundation/Regex.h"
#include "language/Error.h"
#include "language/ErrorMethods.h"
#include "language/IPools.h"

namespace Dovrakel::Objects::Data {
namespace {

using Plinthos::Text::Regex;
using Plinthos::Text::RegexOptions;

constexpr RegexOptions CleanOptions = RegexOptions::Multiline | RegexOptions::ExplicitCapture;

// Whitespace as the reader knows it: tab, LF, VT, FF, CR, U+0085 and every
// Unicode separator (spaces, line and paragraph separators).
#define XYE_WHITESPACE "[\\f\\n\\r\\t\\v\\x{85}\\p{Z}]"

constexpr int ErrorCode = 140;

constexpr const char* NotANumber = "is not a number";
constexpr const char* NotFinite = "is not a finite number";

constexpr const char* PatternMessage =
    "The data in xye file must follow a pattern. All line must be tow or three number data (x, y and e) or "
    "the first line must be three number data (xi, step and xf) and other lines must only one number data (y)";

// Replaces every match of the pattern by the replacement. With `origins`,
// which maps each byte of the text to its offset in the original text, the
// map is carried along (an inserted byte takes the origin of its match).
std::string Replace(const Regex& pattern, const std::string& text, std::string_view replacement,
                    std::vector<std::size_t>* origins)
{
    const std::vector<Plinthos::Text::RegexMatch> matches = pattern.Matches(text);
    if (matches.empty()) return text;
    std::string result;
    result.reserve(text.size());
    std::vector<std::size_t> mapped;
    if (origins) mapped.reserve(origins->size());
    std::size_t kept = 0;
    const auto keep = [&](std::size_t from, std::size_t to) {
        result.append(text, from, to - from);
        if (origins) mapped.insert(mapped.end(), origins->begin() + from, origins->begin() + to);
    };
    for (const auto& match : matches) {
        keep(kept, match.Index());
        result.append(replacement);
        if (origins) mapped.insert(mapped.end(), replacement.size(), (*origins)[match.Index()]);
        kept = match.Index() + match.Length();
    }
    keep(kept, text.size());
    if (origins) *origins = std::move(mapped);
    return result;
}

// Whether " +$" (lines split at LF) may match: a blank before a line feed or at the end.
bool MayEndLinesInBlanks(std::string_view text)
{
    return (!text.empty() && text.back() == ' ') || text.find(" \n") != std::string_view::npos;
}

// Whether "^" XYE_WHITESPACE "+" may match: at the start, or after a line feed
// that does not end the text, a character that is ASCII whitespace or not ASCII.
bool MayStartLinesInWhitespace(std::string_view text)
{
    const auto mayBe = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || u == ' ' || (u >= '\t' && u <= '\r');
    };
    if (!text.empty() && mayBe(text.front())) return true;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('\n', at + 1))
        if (mayBe(text[at + 1])) return true;
    return false;
}

// Pieces of the text between LF and CR, empty pieces dropped.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            if (i > start) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The first three fields of a line between blanks, commas and tabs, empty fields dropped;
// returns how many fields it has, counted up to four (a layout needs no more).
std::size_t SplitFields(std::string_view line, std::array<std::string_view, 3>& fields)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size() && count < 4; ++i) {
        if (i == line.size() || line[i] == ' ' || line[i] == ',' || line[i] == '\t') {
            if (i > start) {
                if (count < fields.size()) fields[count] = line.substr(start, i - start);
                ++count;
            }
            start = i + 1;
        }
    }
    return count;
}

std::optional<double> ParseField(std::string_view field)
{
    using Plinthos::Numbers::NumberStyles;
    return Plinthos::Numbers::ParseDouble(field, NumberStyles::Float | NumberStyles::AllowTrailingSign);
}

// Half to even, as the system rounds.
double RoundHalfEven(double value) { return std::nearbyint(value); }

// x rounded to 12 decimals while its magnitude allows.
double RoundAbscissa(double x) { return std::fabs(x) < 1e16 ? RoundHalfEven(x * 1e12) / 1e12 : x; }

// The line (from 1) of the text at which the byte offset stands; CR LF, CR
// and LF each end one line.
int LineNumberAt(std::string_view text, std::size_t offset)
{
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

void Record(IPools* errors, std::string message, std::string detail)
{
    if (!errors) return;
    errors->ErrorsAppend(Error{std::move(message), std::string(), std::move(detail), 0, ErrorCode});
}

// The parses kept while a KeptParses lives.
struct KeptParse {
    std::string text;
    DataArray x, y, e;
};

struct KeptStore {
    std::mutex lock;
    int scopes = 0;
    std::deque<KeptParse> parses;  // the latest first
};

constexpr std::size_t KeptParseCount = 4;

KeptStore& Kept()
{
    static KeptStore store;
    return store;
}

}  // namespace

DataTXTProcess::KeptParses::KeptParses()
{
    const std::lock_guard guard(Kept().lock);
    ++Kept().scopes;
}

DataTXTProcess::KeptParses::~KeptParses()
{
    KeptStore& store = Kept();
    const std::lock_guard guard(store.lock);
    if (--store.scopes == 0) store.parses.clear();
}

// The four steps of Clean, multiline (^ and $ at every LF), "." anything but LF:
// blanks before a LF or the end; whitespace runs at the start of the text and
// after every LF (blank lines go with their breaks); a LF at the start, runs
// of LF and a LF at the end (first made one LF, then removed); "//" to the end
// of its line.
DataTXTProcess::DataTXTProcess()
    : trailingBlanks_(std::make_unique<Regex>("(?> +$)", CleanOptions)),
      leadingWhitespace_(std::make_unique<Regex>("(?>^" XYE_WHITESPACE "+)", CleanOptions)),
      lineFeeds_(std::make_unique<Regex>("(\\A\\n|\\n{2,}|\\n\\z)", CleanOptions)),
      comments_(std::make_unique<Regex>("(?>\\/\\/.*$)", CleanOptions)),
      blank_(std::make_unique<Regex>("\\A" XYE_WHITESPACE "*\\z"))
{
}

DataTXTProcess::~DataTXTProcess() = default;

std::string DataTXTProcess::Clean(std::string_view text) const { return CleanTracked(text, nullptr); }

std::string DataTXTProcess::CleanTracked(std::string_view text, std::vector<std::size_t>* origins) const
{
    if (origins) {
        origins->resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) (*origins)[i] = i;
    }
    std::string result(text);
    // Each pattern runs only on a text it may match (what each needs is
    // looked for first); a text that ends in one line feed, and has no other
    // two together nor one at its start, only loses that one.
    if (MayEndLinesInBlanks(result)) result = Replace(*trailingBlanks_, result, "", origins);
    if (MayStartLinesInWhitespace(result)) result = Replace(*leadingWhitespace_, result, "", origins);
    if (!result.empty() && result.front() != '\n' && result.find("\n\n") == std::string::npos) {
        if (result.back() == '\n') {
            result.pop_back();
            if (origins) origins->pop_back();
        }
    } else {
        result = Replace(*lineFeeds_, result, "\n", origins);
        result = Replace(*lineFeeds_, result, "", origins);
    }
    if (result.find("//") != std::string::npos) result = Replace(*comments_, result, "", origins);
    return result;
}

bool DataTXTProcess::IsUnicodeBlank(std::string_view text) const { return blank_->IsMatch(text); }

void DataTXTProcess::ReadXYE(const std::optional<std::string>& text, DataArray& x, DataArray& y, DataArray& e,
                             IPools* errors, std::string_view fileName) const
{
    x.reset();
    y.reset();
    e.reset();
    if (!text) return;
    KeptStore& store = Kept();
    bool keeps = false;
    if (errors != nullptr && text->size() <= KeptTextBytes) {
        const std::lock_guard guard(store.lock);
        if (store.scopes > 0) {
            for (const KeptParse& kept : store.parses)
                if (kept.text == *text) {
                    x = kept.x;
                    y = kept.y;
                    e = kept.e;
                    return;
                }
            keeps = true;
        }
    }
    const std::int32_t before = errors != nullptr ? errors->ErrorsCount() : 0;
    Parse(*text, x, y, e, errors, fileName);
    if (!keeps || errors->ErrorsCount() != before) return;
    const std::lock_guard guard(store.lock);
    if (store.scopes == 0) return;
    store.parses.push_front({*text, x, y, e});
    if (store.parses.size() > KeptParseCount) store.parses.pop_back();
}

void DataTXTProcess::Parse(const std::string& text, DataArray& x, DataArray& y, DataArray& e, IPools* errors,
                           std::string_view fileName) const
{
    if (IsUnicodeBlank(text)) return;

    const std::string cleaned = Clean(text);
    std::vector<std::string_view> lines = SplitLines(cleaned);
    std::size_t firstLine = 0;
    while (firstLine < lines.size() && IsUnicodeBlank(lines[firstLine])) ++firstLine;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(firstLine));

    // Layout: every line a point line (2 or 3 fields), or a first line of
    // three fields followed by lines of one field. Only the count of each
    // line's fields is kept; the fields are split again as they are read.
    const std::size_t n = lines.size();
    std::array<std::string_view, 3> fields{};
    std::vector<std::uint8_t> counts(n);
    for (std::size_t i = 0; i < n; ++i) counts[i] = static_cast<std::uint8_t>(SplitFields(lines[i], fields));
    bool column = true;
    bool header = true;
    bool patternError = false;
    for (std::size_t i = 0; i < n && !patternError; ++i) {
        const std::size_t k = counts[i];
        if ((column && k == 2) || k == 3) {
            if (i > 0) header = false;
        } else if (!header || i == 0 || k != 1) {
            patternError = true;
        } else {
            column = false;
        }
    }
    if (!patternError && !column && (!header || counts[0] != 3)) patternError = true;
    if (patternError) {
        Record(errors, PatternMessage, std::string());
        return;
    }
    // Refused before any array is made.
    const std::size_t points = column ? n : n - 1;
    if (points > MaximumPoints) {
        std::string detail = fileName.empty()
                                 ? std::string("The data")
                                 : "The file \"" + std::filesystem::path(fileName).filename().string() + "\"";
        detail += " has " + std::to_string(points) + " points; at most " + std::to_string(MaximumPoints) +
                  " are read";
        Record(errors, Basic::ErrorMethods::GetErrorDescription(ErrorCode), std::move(detail));
        return;
    }

    // A field that is not a number, or a number that is infinite (1e309, -Infinity: it would
    // spread through the whole calculation), is named with its file and line; the arrays stay
    // none.
    const auto refuse = [&](std::size_t lineIndex, std::string_view field, const char* why) {
        std::vector<std::size_t> origins;
        const std::string tracked = CleanTracked(text, &origins);
        std::vector<std::string_view> trackedLines = SplitLines(tracked);
        std::size_t skipped = 0;
        while (skipped < trackedLines.size() && IsUnicodeBlank(trackedLines[skipped])) ++skipped;
        const std::size_t at = static_cast<std::size_t>(trackedLines.at(skipped + lineIndex).data() - tracked.data());
        std::string detail = "Line " + std::to_string(LineNumberAt(text, origins.at(at)));
        if (!fileName.empty()) detail += " of the file \"" + std::filesystem::path(fileName).filename().string() + "\"";
        detail += ": \"" + Plinthos::Text::Printable(field) + "\" " + why;
        Record(errors, Basic::ErrorMethods::GetErrorDescription(ErrorCode), std::move(detail));
        x.reset();
        y.reset();
        e.reset();
    };

    if (column) {
        std::vector<double> xs, ys, es;
        xs.reserve(n);
        ys.reserve(n);
        es.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            double values[3] = {0.0, 0.0, 0.0};
            const std::size_t k = SplitFields(lines[i], fields);
            for (std::size_t f = 0; f < k; ++f) {
                const std::optional<double> value = ParseField(fields[f]);
                if (!value) return refuse(i, fields[f], NotANumber);
                if (std::isinf(*value)) return refuse(i, fields[f], NotFinite);
                values[f] = *value;
            }
            if (std::isnan(values[0]) || std::isnan(values[1]) || std::isnan(values[2])) continue;
            xs.push_back(values[0]);
            ys.push_back(values[1]);
            es.push_back(values[2]);
        }
        x = std::move(xs);
        y = std::move(ys);
        e = std::move(es);
        return;
    }

    double head[3];
    SplitFields(lines[0], fields);
    for (std::size_t f = 0; f < 3; ++f) {
        const std::optional<double> value = ParseField(fields[f]);
        if (!value) return refuse(0, fields[f], NotANumber);
        if (std::isinf(*value)) return refuse(0, fields[f], NotFinite);
        head[f] = *value;
    }
    const double xi = head[0], step = head[1], xf = head[2];
    const std::size_t m = n - 1;
    std::vector<double> xs(m), ys(m);
    for (std::size_t j = 0; j < m; ++j) {
        SplitFields(lines[j + 1], fields);
        const std::optional<double> value = ParseField(fields[0]);
        if (!value) return refuse(j + 1, fields[0], NotANumber);
        if (std::isinf(*value)) return refuse(j + 1, fields[0], NotFinite);
        xs[j] = RoundAbscissa(xi + static_cast<double>(j) * step);
        ys[j] = *value;
    }
    x = std::move(xs);
    y = std::move(ys);

    double count = (xf - xi) / step + 1.0;
    if (std::fabs(count) < 1e16) count = RoundHalfEven(count);
    if (count != static_cast<double>(m)) {
        using Plinthos::Numbers::Format;
        Record(errors,
               "The range of xi(" + Format(xi, "G8") + "), step(" + Format(step, "G8") + ") and xf(" +
                   Format(xf, "G8") + ") is diferent of amount data (" + std::to_string(m) + ")",
               std::string());
    }
}

void DataTXTProcess::WriteXYE(std::string& text, const std::vector<double>& x, const std::vector<double>& y,
                              const DataArray& e) const
{
    if (x.size() != y.size()) throw std::invalid_argument("O tamanho das variáveis x[] e y[] são diferentes");
    bool withE = false;
    if (e) {
        for (double value : *e) {
            if (value != 0.0) {
                withE = true;
                break;
            }
        }
    }
    using Plinthos::Numbers::Format;
    std::string result;
    for (std::size_t i = 0; i < x.size(); ++i) {
        result += Format(x[i], "G6");
        result += ' ';
        result += Format(y[i], "G6");
        if (withE && !std::isnan(e->at(i))) {
            result += ' ';
            result += Format((*e)[i], "G6");
        }
        result += "\r\n";
    }
    text = std::move(result);
}

}  // namespace Dovrakel::Objects::Data

/*
 * Builds the texts that go with script errors: the standard description of a code, the explanation
 * of a misplaced word and the list of accepted statement forms. Descriptions come from a sorted
 * constant table, while the other two read rows of a class syntax table, either passed in or taken
 * from the process-wide one. A second process-wide store holds words registered at run time and is
 * consulted only for words that the class table lacks. Script words are upper-cased before any
 * lookup, so letter case in the script does not matter.
 */
#include "language/ErrorMethods.h"
#include "language/ClassListLookup.h"
#include "foundation/PrintableText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

namespace Dovrakel::Basic
{

namespace
{

// The array size must change together with the rows. A surplus row does not compile, and a missing
// one leaves a zero-filled entry at the end, whose code 0 breaks the ascending order checked
// below.
constexpr std::array<ErrorCodeEntry, 57> kErrorDescriptions{{
    {1, "Internal exception found"},
    // Files and the work folder
    {110, "File not found"},
    {120, "Path file not found"},
    {121, "Unassigned working directory"},
    {130, "Corrupted file or format not supported"},
    {140, "Error in Experimental data File"},
    {150, "Error in Experimental data"},
    {210, ""},
    {220, ""},
    // The script file itself
    {310, "Dovrakel file is empty"},
    // Structure of objects, parameters and properties
    {1110, "The first word not recognized"},
    {1111, "Syntax error"},
    {1112, "Indentation error"},
    {1113, "Wrong parental relationship"},
    {1120, "The object doesn't accept child"},
    {1131, "Wrong data type in parameter/property"},
    {1132, "Wrong amount parameters"},
    {1133, "The object doesn't accept parameter"},
    {1134, "Each parameter/property must have one piece of data and only one piece of data"},
    {1141, "Properties don't have block"},
    {1142, "Some properties can't be assigned simultaneously"},
    {1143, "A specific object/property must be assigned"},
    {1144, "Some objects/properties can only be assigned under certain condictions"},
    {1150, "At least one child/property must be assigned"},
    {1160, "The object/property must be instantiated only once"},
    {1170, "Wrong amount object/property"},
    // Expressions and identifiers
    {1210, "Expression error"},
    {1220, "Unknown function"},
    {1230, "Wrong number format"},
    {1240, "Identifier not recognized"},
    {1241, "Reserved internal word"},
    {1250, "Internal data not assigned"},
    // Data values, arrays, strings and enumerators
    {2100, "Data dependence not allowed"},
    {2210, "Data value is NaN"},
    {2220, "Data value outside allowed limits"},
    {2230, "Data value not allowed"},
    {2240, "Data value is infinity"},
    {2250, "Parameter/Property can not be refinable"},
    {2310, "Wrong array length"},
    {2320, "Wrong array index"},
    {2410, "Unrecognized string"},
    {2420, "Wrong Enumerator"},
    {2430, "Wrong amount of function parameters"},
    {2500, "Incoherent data series"},
    // Variables
    {3110, "Variable outside the restrains"},
    {3210, "Variable is NaN"},
    {3300, "Variable assigned more than once"},
    {3320, "Variable with recursive dependence"},
    {3330, "Variable not attributed"},
    // Calculation and refinement
    {4110, "Missing specific object"},
    {4120, "Missing specific data"},
    {4130, "Data outside of limits"},
    {4210, "Problem in calculating the theoretical diffractogram"},
    {4310, "NonLinearLeastSquare Matrix determinat is zero or NaN"},
    {4320, "Unable to calculate derivative"},
    {4410, "Two or more intervale are superimposed"},
    {4420, "Simulation can't have a refinable variable"},
}};

// A row inserted out of order stops the build here; otherwise the search could miss codes that are
// listed. Equal neighbours pass this test, and the search would then answer the first of them.
static_assert(std::is_sorted(kErrorDescriptions.begin(), kErrorDescriptions.end(),
                             [](const ErrorCodeEntry& a, const ErrorCodeEntry& b) { return a.Code < b.Code; }),
              "the codes are looked up by binary search");

// Not owned; null stands for the compiled-in table.
std::atomic<const IClassSyntaxLookup*> installedLookup{nullptr};

// The words added by AddChildWords, each with the class row whose parents hold it.
struct ChildWords {
    // Guards likeClass, which any thread may read or extend; hold it for every access to the map.
    std::mutex lock;
    std::map<std::string, std::string, std::less<>> likeClass;
};

// Built on first call rather than at program start, so words may be added from another file's
// static initialisation without depending on the order in which files are initialised.
ChildWords& AddedWords()
{
    static ChildWords words;
    return words;
}

// Words of the language are compared after ASCII upper-casing; other bytes stay as they are.
std::string ToUpperAscii(std::string_view word)
{
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// Two parents A and B give "A, B"; an empty list gives the empty text.
std::string Join(const std::vector<std::string>& words)
{
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += words[i];
    }
    return joined;
}

// The heading is written even for an empty list, so a caller that wants no text in that case has
// to test the list first.
std::string CorrectSyntax(const std::vector<std::string>& declarations)
{
    std::string text = "Correct syntax: \r\n";
    for (const std::string& form : declarations) {
        text += form;
        text += "\r\n";
    }
    return text;
}

}  // namespace

std::span<const ErrorCodeEntry> ErrorMethods::ErrorDescriptions() { return kErrorDescriptions; }

std::string ErrorMethods::GetErrorDescription(std::int32_t code)
{
    const auto found = std::lower_bound(kErrorDescriptions.begin(), kErrorDescriptions.end(), code,
                                        [](const ErrorCodeEntry& e, std::int32_t c) { return e.Code < c; });
    // lower_bound answers the first code not below the one sought, so the equality test is needed:
    // 1115 lands on 1120 and yields the empty text, and 5000 lands on the end. Codes 210 and 220
    // are listed with empty descriptions, so an empty answer alone does not prove that a code is
    // absent.
    if (found == kErrorDescriptions.end() || found->Code != code) return {};
    return std::string(found->Description);
}

std::pair<std::string, std::int32_t> ErrorMethods::GetObjectsError(std::string_view word)
{
    return GetObjectsError(word, ClassSyntaxLookup());
}

std::pair<std::string, std::int32_t> ErrorMethods::GetObjectsError(std::string_view word,
                                                                   const IClassSyntaxLookup& table)
{
    const std::optional<ClassSyntaxRow> row = table.GetClassInfo(ToUpperAscii(word));
    // The word is the script's own text: its control characters are written out.
    if (!row) return {"Unrecognized object or property: \"" + Plinthos::Text::Printable(word) + "\"", 1110};
    // From here the message prints the class word from the row, not the spelling used in the
    // script. Properties are told apart first because they are worded as belonging to their
    // parents, not as children.
    if (row->IsProperty) return {row->ObjectClass + " is a property of " + Join(row->Parents), 1113};
    if (!row->Parents.empty()) return {row->ObjectClass + " can be child of " + Join(row->Parents), 1113};
    return {row->ObjectClass + " can't be child of other object", 1113};
}

std::pair<std::string, std::int32_t> ErrorMethods::GetObjectsError(std::string_view word, std::string_view parent)
{
    return GetObjectsError(word, parent, ClassSyntaxLookup());
}

std::pair<std::string, std::int32_t> ErrorMethods::GetObjectsError(std::string_view word, std::string_view parent,
                                                                   const IClassSyntaxLookup& table)
{
    const std::string upper = ToUpperAscii(word);
    if (table.GetClassInfo(upper)) return GetObjectsError(word, table);
    // A keyword of another level: the objects that may hold it.
    std::optional<ClassSyntaxRow> holder;
    std::string what = "it";
    if (table.IsScatteringKey(upper)) {
        holder = table.GetClassInfo("ATOMSYMBOL");
        what = "an atom";
    } else {
        std::string likeClass;
        {
            // The class name is copied out inside this block so that the lock is released before
            // the table is called.
            ChildWords& added = AddedWords();
            const std::lock_guard guard(added.lock);
            const auto found = added.likeClass.find(upper);
            if (found != added.likeClass.end()) likeClass = found->second;
        }
        if (!likeClass.empty()) holder = table.GetClassInfo(likeClass);
    }
    if (!holder || holder->Parents.empty()) return GetObjectsError(word, table);
    const std::string where = parent.empty() ? std::string("at the top level") : "under " + std::string(parent);
    return {"The indentation places " + Plinthos::Text::Printable(word) + " " + where + ", but " + what + " may only stand under " +
                Join(holder->Parents),
            1113};
}

// The words are stored exactly as given, while lookups use the upper-cased script word, so an
// entry with lower-case letters would never match. Only likeClass is upper-cased here. emplace
// keeps an existing entry, so adding a word again with a different class changes nothing.
void ErrorMethods::AddChildWords(std::span<const std::string_view> upperWords, std::string_view likeClass)
{
    ChildWords& added = AddedWords();
    const std::lock_guard guard(added.lock);
    for (const std::string_view w : upperWords) added.likeClass.emplace(std::string(w), ToUpperAscii(likeClass));
}

std::string ErrorMethods::GetSyntaxError(std::string_view word) { return GetSyntaxError(word, ClassSyntaxLookup()); }

std::string ErrorMethods::GetSyntaxError(std::string_view word, const IClassSyntaxLookup& table)
{
    const std::string upper = ToUpperAscii(word);
    if (const std::optional<ClassSyntaxRow> row = table.GetClassInfo(upper)) {
        // A known word without listed forms gives the empty text, not a heading with nothing below
        // it.
        if (row->Declarations.empty()) return {};
        return CorrectSyntax(row->Declarations);
    }
    // Reached only when the class table has no row for the word, so a class word that is also an
    // atom species shows its own forms.
    if (table.IsScatteringKey(upper)) {
        // The forms of an atom line are listed whatever they are, without the empty-list test.
        const std::optional<ClassSyntaxRow> atom = table.GetClassInfo("ATOMSYMBOL");
        return CorrectSyntax(atom ? atom->Declarations : std::vector<std::string>{});
    }
    return "Syntax information about this object/property has not yet been implemented in this message";
}

void ErrorMethods::SetClassSyntaxLookup(const IClassSyntaxLookup* table)
{
    // The release store pairs with the acquire load in ClassSyntaxLookup, so a thread that sees
    // the new pointer also sees the table as it was filled before the call. Only the pointer is
    // kept.
    installedLookup.store(table, std::memory_order_release);
}

const IClassSyntaxLookup& ErrorMethods::ClassSyntaxLookup()
{
    const IClassSyntaxLookup* table = installedLookup.load(std::memory_order_acquire);
    return table != nullptr ? *table : ClassListLookup::Instance();
}

}  // namespace Dovrakel::Basic

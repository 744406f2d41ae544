#pragma once
// The error-code table and the two message builders for a misplaced word and for the accepted
// statement forms of a word.

#include "language/ClassSyntaxLookup.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Dovrakel::Basic
{

struct ErrorCodeEntry
{
    std::int32_t Code;
    std::string_view Description;
};

class ErrorMethods
{
public:
    // The 57 codes with their standard descriptions, in the order of the table (ascending code).
    static std::span<const ErrorCodeEntry> ErrorDescriptions();

    // The standard description of a code; the empty text for a code the table lacks.
    static std::string GetErrorDescription(std::int32_t code);

    // For a word that is not accepted where it stands: (message, code), code 1110 for a word
    // without a row, 1113 for a word whose row names its parents.
    static std::pair<std::string, std::int32_t> GetObjectsError(std::string_view word);
    static std::pair<std::string, std::int32_t> GetObjectsError(std::string_view word,
                                                                const IClassSyntaxLookup& table);

    // The same for a word that the object `parent` (its class word; empty at the top level) does
    // not take. A word the class table lacks but that is a keyword of another level (an atom
    // species, a word added by AddChildWords) is one the indentation placed under the wrong
    // object: code 1113 with a detail that says so and names the objects that may hold it. Any
    // other word: as the one-argument form.
    static std::pair<std::string, std::int32_t> GetObjectsError(std::string_view word, std::string_view parent);
    static std::pair<std::string, std::int32_t> GetObjectsError(std::string_view word, std::string_view parent,
                                                                const IClassSyntaxLookup& table);
    // Adds words of objects that the class table does not list (upper-case), which may stand
    // wherever the table's row `likeClass` may (its parents). Any thread; kept for the process.
    static void AddChildWords(std::span<const std::string_view> upperWords, std::string_view likeClass);

    // The accepted statement forms of a word ("Correct syntax: " and one form per line).
    static std::string GetSyntaxError(std::string_view word);
    static std::string GetSyntaxError(std::string_view word, const IClassSyntaxLookup& table);

    // The class syntax table that the one-argument builders read: the compiled-in table unless
    // another is installed (tests); it must outlive every later call. nullptr restores the default.
    static void SetClassSyntaxLookup(const IClassSyntaxLookup* table);
    static const IClassSyntaxLookup& ClassSyntaxLookup();
};

}  // namespace Dovrakel::Basic

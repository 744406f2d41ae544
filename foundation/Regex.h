#pragma once
// Regular expressions over UTF-8 text with named groups, on PCRE2.
//
// A `Regex` is compiled once and is read-only afterwards: any number of threads may match with
// the same object at the same time (each call has its own PCRE2 match data). Positions are byte
// offsets into the text. Lines end at LF for ^, $ and "." (multiline ^ matches at the start and
// after every LF; "." matches anything but LF), so CR LF texts behave as LF texts with a CR
// before each break.
//
// Capture history: PCRE2 keeps only the last capture of a repeated group. A string callout
// (?C"Name") written right after the closing parenthesis of the named group Name makes the
// match keep every capture of that group that the final match went through, in order, in
// `RegexGroup::Captures`. Without such a callout, `Captures` holds the last capture only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Plinthos::Text
{

enum class RegexOptions : std::uint32_t
{
    None = 0,
    // ^ and $ match at line boundaries as well as at the ends of the text.
    Multiline = 1u << 0,
    // Only named groups capture; plain (...) groups only group.
    ExplicitCapture = 1u << 1,
};

constexpr RegexOptions operator|(RegexOptions a, RegexOptions b)
{
    return static_cast<RegexOptions>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr bool HasOption(RegexOptions set, RegexOptions option)
{
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(option)) != 0;
}

struct RegexCapture
{
    std::size_t Index = 0;   // byte offset in the text
    std::size_t Length = 0;  // bytes
    std::string Value;
};

struct RegexGroup
{
    bool Success = false;  // the group took part in the match (possibly with an empty text)
    std::size_t Index = 0;
    std::size_t Length = 0;
    std::string Value;  // the last capture; empty when the group did not take part
    std::vector<RegexCapture> Captures;
};

class RegexMatch
{
public:
    RegexMatch() = default;

    bool Success() const { return whole_.Success; }
    std::size_t Index() const { return whole_.Index; }
    std::size_t Length() const { return whole_.Length; }
    const std::string& Value() const { return whole_.Value; }

    // The group of that name; an unsuccessful empty group for a name the pattern lacks.
    const RegexGroup& Group(std::string_view name) const;

private:
    friend class Regex;
    RegexGroup whole_;
    std::vector<std::pair<std::string, RegexGroup>> groups_;
};

class Regex
{
public:
    // A pattern that does not compile is a programming fault: std::invalid_argument.
    explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::None);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The first match that starts at or after `start` (lookbehinds and ^ see the text before it).
    RegexMatch Match(std::string_view text, std::size_t start = 0) const;
    // Every match, left to right, each search starting where the previous match ended; after an
    // empty match the next search starts one character further.
    std::vector<RegexMatch> Matches(std::string_view text) const;
    bool IsMatch(std::string_view text) const { return Match(text).Success(); }

    const std::string& Pattern() const { return pattern_; }

private:
    struct NamedGroup
    {
        std::string Name;
        std::uint32_t Number = 0;
    };

    std::string pattern_;
    void* code_ = nullptr;  // pcre2_code_8, kept out of the header
    std::vector<NamedGroup> names_;
    std::vector<NamedGroup> historyGroups_;  // groups named by a (?C"Name") callout
};

}  // namespace Plinthos::Text

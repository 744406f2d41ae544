/*
 * Compiles a PCRE2 pattern once and turns the raw offsets of each match into groups with their
 * texts. The constructor reads the pattern's name table and callouts, which decide the named
 * groups a match reports and the groups whose repeated captures are recorded. Match runs one
 * search; while PCRE2 is matching, RecordCapture notes spans in a list local to that call, and
 * Match afterwards trims the list to what the final match kept. Matches repeats Match along the
 * text. Matching changes no member of the Regex.
 */
#include "foundation/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace Plinthos::Text
{

namespace
{

pcre2_code* Code(void* code) { return static_cast<pcre2_code*>(code); }

PCRE2_SPTR Subject(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

struct MatchDataDeleter
{
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

struct MatchContextDeleter
{
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

struct CompileContextDeleter
{
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

// The recorded captures of one group that carries a (?C"Name") callout.
struct History
{
    // A view of the name held in the Regex's historyGroups_, so the Regex has to outlive the match
    // call.
    std::string_view Name;
    std::uint32_t Number = 0;
    PCRE2_SIZE StartMatch = PCRE2_UNSET;  // the attempt that recorded Spans
    std::vector<std::pair<PCRE2_SIZE, PCRE2_SIZE>> Spans;
};

// Called each time the matcher passes a callout going forward. Iterations of a repeated group
// run left to right, so a capture that starts at or before a recorded one means the matcher
// backtracked over the recorded ones: they are dropped before the new one is kept.
int RecordCapture(pcre2_callout_block* block, void* data)
{
    // Returning 0 lets the matcher carry on as if the callout were absent; a positive value would
    // make it backtrack here and a negative one would end the match. Recording therefore returns 0
    // on every path.
    auto* histories = static_cast<std::vector<History>*>(data);
    if (block->callout_string == nullptr) return 0;
    const std::string_view name(reinterpret_cast<const char*>(block->callout_string),
                                block->callout_string_length);
    for (History& history : *histories) {
        if (history.Name != name) continue;
        const std::uint32_t g = history.Number;
        // capture_top is one more than the highest group number captured so far, so the offsets of
        // a group at or above it are not yet set.
        if (g >= block->capture_top) return 0;
        const PCRE2_SIZE begin = block->offset_vector[2 * g];
        const PCRE2_SIZE end = block->offset_vector[2 * g + 1];
        if (begin == PCRE2_UNSET) return 0;
        // PCRE2 tries the pattern at successive start positions. Spans recorded for a start that
        // failed do not belong to the attempt now running.
        if (history.StartMatch != block->start_match) {
            history.StartMatch = block->start_match;  // a new attempt: earlier ones failed
            history.Spans.clear();
        }
        while (!history.Spans.empty() && history.Spans.back().first >= begin) history.Spans.pop_back();
        // With (0,2) and (2,4) recorded, a new capture (2,3) has just removed (2,4), leaving (0,2)
        // and (2,3). The starts in the list thus strictly increase.
        history.Spans.emplace_back(begin, end);
        return 0;
    }
    return 0;
}

// Collects the texts of the callouts of a pattern; numbered callouts are refused.
int CollectCallout(pcre2_callout_enumerate_block* block, void* data)
{
    auto* names = static_cast<std::vector<std::string>*>(data);
    // A non-zero result stops the enumeration and becomes the return value of
    // pcre2_callout_enumerate, which is how the constructor learns of a numbered callout.
    if (block->callout_string == nullptr) return 1;
    names->emplace_back(reinterpret_cast<const char*>(block->callout_string), block->callout_string_length);
    return 0;
}

// Steps over one UTF-8 character by skipping continuation bytes (10xxxxxx): from 0 in the bytes C3
// A9 41 it returns 2. At the end of the text it returns size + 1, and the loop in Matches relies
// on that to stop.
std::size_t NextCharacter(std::string_view text, std::size_t pos)
{
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0u) == 0x80u) ++pos;
    return pos;
}

}  // namespace

// The reference points into this match, or to a shared static group when the name is unknown, so
// it must not be kept longer than the match.
const RegexGroup& RegexMatch::Group(std::string_view name) const
{
    static const RegexGroup absent;
    for (const auto& entry : groups_)
        if (entry.first == name) return entry.second;
    return absent;
}

Regex::Regex(std::string_view pattern, RegexOptions options) : pattern_(pattern)
{
    // PCRE2_MATCH_INVALID_UTF lets a text with malformed UTF-8 be searched, where plain PCRE2_UTF
    // would make the match call fail with an error.
    std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (HasOption(options, RegexOptions::Multiline)) flags |= PCRE2_MULTILINE;
    if (HasOption(options, RegexOptions::ExplicitCapture)) flags |= PCRE2_NO_AUTO_CAPTURE;

    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(pcre2_compile_context_create(nullptr));
    if (!context) throw std::bad_alloc();
    // The newline is set explicitly because PCRE2's default is chosen when the library is built,
    // and ^, $ and "." depend on it.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(Subject(pattern_), pattern_.size(), flags, &error, &offset, context.get());
    if (code_ == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::invalid_argument("Regex: " + std::string(reinterpret_cast<const char*>(message)) +
                                    " at offset " + std::to_string(offset) + " of " + pattern_);
    }

    std::uint32_t count = 0;
    std::uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(Code(code_), PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(Code(code_), PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(Code(code_), PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
        // An entry holds the group number in two bytes, high byte first, followed by the
        // zero-terminated name. The bytes 01 02 give 1 * 256 + 2 = 258.
        const std::uint32_t number = (static_cast<std::uint32_t>(entry[0]) << 8) | entry[1];
        names_.push_back(NamedGroup{std::string(reinterpret_cast<const char*>(entry + 2)), number});
    }
    // Keep the groups in the order of their numbers (the name table is sorted by name).
    std::sort(names_.begin(), names_.end(),
              [](const NamedGroup& a, const NamedGroup& b) { return a.Number < b.Number; });

    std::vector<std::string> callouts;
    if (pcre2_callout_enumerate(Code(code_), CollectCallout, &callouts) != 0) {
        // The destructor does not run for an object whose constructor throws, so the compiled code
        // is released here before the exception leaves.
        pcre2_code_free(Code(code_));
        throw std::invalid_argument("Regex: numbered callouts are not supported in " + pattern_);
    }
    for (const std::string& name : callouts) {
        const auto found = std::find_if(names_.begin(), names_.end(), [&](const NamedGroup& g) { return g.Name == name; });
        if (found == names_.end()) {
            pcre2_code_free(Code(code_));
            throw std::invalid_argument("Regex: the callout \"" + name + "\" names no group in " + pattern_);
        }
        // The same callout may be written at several places in a pattern; one history per group is
        // enough, since RecordCapture finds it by name.
        const bool known = std::any_of(historyGroups_.begin(), historyGroups_.end(),
                                       [&](const NamedGroup& g) { return g.Number == found->Number; });
        if (!known) historyGroups_.push_back(*found);
    }
}

Regex::~Regex() { pcre2_code_free(Code(code_)); }

RegexMatch Regex::Match(std::string_view text, std::size_t start) const
{
    RegexMatch result;
    // A start equal to the size is allowed, because an empty match can still be found at the end
    // of the text.
    if (start > text.size()) return result;

    // Sized from the pattern, so there is room for the offsets of every group.
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(Code(code_), nullptr));
    if (!data) throw std::bad_alloc();

    std::vector<History> histories;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
    // Without history groups the context stays null, and PCRE2 then matches with its defaults and
    // calls nothing back.
    if (!historyGroups_.empty()) {
        for (const NamedGroup& g : historyGroups_) histories.push_back(History{g.Name, g.Number, PCRE2_UNSET, {}});
        context.reset(pcre2_match_context_create(nullptr));
        if (!context) throw std::bad_alloc();
        pcre2_set_callout(context.get(), RecordCapture, &histories);
    }

    // A resource limit (match or heap limit) is reported as no match, like any other failure.
    const int rc = pcre2_match(Code(code_), Subject(text), text.size(), start, 0, data.get(), context.get());
    if (rc <= 0) return result;

    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    // Leaves the group in its default, unsuccessful state when it took no part in the match. An
    // empty capture still counts as success: its two offsets are equal but set.
    auto fill = [&](RegexGroup& group, std::uint32_t number) {
        if (number >= pairs || ovector[2 * number] == PCRE2_UNSET) return;
        group.Success = true;
        group.Index = ovector[2 * number];
        group.Length = ovector[2 * number + 1] - ovector[2 * number];
        group.Value = std::string(text.substr(group.Index, group.Length));
        group.Captures.push_back(RegexCapture{group.Index, group.Length, group.Value});
    };
    fill(result.whole_, 0);
    for (const NamedGroup& named : names_) {
        RegexGroup group;
        fill(group, named.Number);
        const auto history = std::find_if(histories.begin(), histories.end(),
                                          [&](const History& h) { return h.Number == named.Number; });
        if (group.Success && history != histories.end()) {
            // Iterations recorded after the one the final match kept were backtracked over.
            auto& spans = history->Spans;
            // Searched from the back for the span PCRE2 reports as the group's final capture. With
            // (0,1), (1,2), (2,3) recorded and a final capture of (1,2), the span (2,3) is dropped
            // and two captures remain.
            const auto last = std::find(spans.rbegin(), spans.rend(),
                                        std::make_pair(static_cast<PCRE2_SIZE>(group.Index),
                                                       static_cast<PCRE2_SIZE>(group.Index + group.Length)));
            if (last != spans.rend()) {
                // The base of a reverse iterator is the element after the one it refers to, so the
                // matching span itself is kept.
                spans.erase(last.base(), spans.end());
                group.Captures.clear();
                for (const auto& [begin, end] : spans)
                    group.Captures.push_back(RegexCapture{begin, end - begin, std::string(text.substr(begin, end - begin))});
            }
        }
        // Groups that took no part are added as well, with Success false.
        result.groups_.emplace_back(named.Name, std::move(group));
    }
    return result;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const
{
    std::vector<RegexMatch> all;
    std::size_t position = 0;
    while (position <= text.size()) {
        RegexMatch match = Match(text, position);
        if (!match.Success()) break;
        const std::size_t end = match.Index() + match.Length();
        // An empty match must move the position on, or the same match would be found forever. For
        // a* on "ab" the matches are 0 to 1, then empty at 1 and at 2; the position becomes 3,
        // past the size, and the loop ends.
        position = match.Length() > 0 ? end : NextCharacter(text, end);
        all.push_back(std::move(match));
    }
    return all;
}

}  // namespace Plinthos::Text

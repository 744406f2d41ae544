// Layout of script text: the whole-script formatter behind the -f option
// (one tab per nesting level, regular spacing inside each line) and the
// re-indentation the report writers use to nest one text inside another.
//
// Both operations work on a private copy and return the new text; they change
// blanks only, never words, line breaks (LF, CR or CR LF stay as they were) or
// the bytes of non-ASCII text. Positions are byte offsets and follow every
// insertion and removal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/IDovrakelTextServices.h"
#include "language/ProcessTextServices.h"

namespace Dovrakel::Objects {

// Stateless apart from its two scanners: any number of threads may share one.
class DovrakelTextFormatting final {
public:
    // A null lexer is taken from the shared service container, else a default
    // one is made; null text services are made over that lexer.
    explicit DovrakelTextFormatting(std::shared_ptr<ProcessCodeBasic::IProcessTextServices> lexer = nullptr,
                                    std::shared_ptr<IDovrakelTextServices> textServices = nullptr);

    // The script laid out with one tab per nesting level and regular spacing;
    // with `indentationOnly` only the indentation changes. A blank text comes
    // back unchanged.
    std::string AdjustFormatting(const std::string& text, bool indentationOnly) const;

    // Every line shifted by `levels` tab levels; an indentation of width w
    // (space 1, tab 4) counts ceil(w / 4) levels. Null when `levels` is negative
    // and no indented line has been met (with the kind given) before a line.
    std::optional<std::string> ChangeIndentation(const std::string& text, std::int32_t levels,
                                                 IndentationKind kind = {}) const;

    // Gives the position's line exactly `tabs` tabs of indentation unless it
    // already has them; answers whether the line changed, and then leaves the
    // position just after the new indentation.
    bool AdjustIndentation(std::string& text, std::int32_t& position, std::int32_t tabs) const;

    // At a blank, shrinks its run to one character. Forward keeps the run's
    // first character and moves after it (a lone blank: the position stays on
    // it); backward keeps the one at the position and moves onto it.
    void RemoveExtraWhiteSpace(std::string& text, std::int32_t& position, bool forward) const;
    // Removes a whole run of blanks. Backward: the run ending at the position
    // (or just before it), the position moving left by the count removed.
    // Forward: the run starting at the position (or just after it).
    void RemoveWhiteSpace(std::string& text, std::int32_t& position, bool forward) const;
    // Removes every blank from the position to `end` inclusive and moves the
    // position just past the shortened range.
    void RemoveWhiteSpaceRange(std::string& text, std::int32_t& position, std::int32_t end) const;

    // The steps of AdjustFormatting for one non-blank line, the position at its
    // start: the indentation against the stack of enclosing block widths, then
    // the spacing of the line.
    void AdjustIndentationLine(std::string& text, std::int32_t& position, std::vector<std::int32_t>& levels) const;
    void AdjustLineFormatting(std::string& text, std::int32_t& position) const;
    // Spacing inside one item from the position to `end` (its last byte, moved
    // with every change); the position ends just after the item.
    void AdjustParameter(std::string& text, std::int32_t& position, std::int32_t& end) const;

private:
    std::int32_t IndentationWidth(const std::string& text, std::int32_t position) const;

    std::shared_ptr<ProcessCodeBasic::IProcessTextServices> lexer_;
    std::shared_ptr<IDovrakelTextServices> textServices_;
};

}  // namespace Dovrakel::Objects

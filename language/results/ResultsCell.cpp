#include "language/results/ResultsCell.h"

namespace Dovrakel::Results {

std::string ResultsCell::SGHM() const
{
    // Symbols are ASCII: invariant casing is ASCII casing; other bytes stay.
    std::string text = SpaceGroupHM;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0 && c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 'a' + 'A');
        if (i > 0 && c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace Dovrakel::Results

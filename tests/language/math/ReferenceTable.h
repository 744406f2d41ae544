/*
 * Loads a reference table from the source tree as rows of text, turns single fields into doubles
 * and measures how far a value lies from its reference.
 */
#pragma once
// Reads the tab-separated reference tables committed beside the tests (rows of fields;
// lines starting with '#' are comments).

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace DovrakelTests {

// A file that cannot be opened throws, so a missing table cannot pass for an empty one.
inline std::vector<std::vector<std::string>> ReadReferenceTable(const std::string& relativePath)
{
    const std::string path = std::string(DOVRAKEL_SOURCE_DIR) + "/" + relativePath;
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            // For the last field tab is npos, and substr cuts the oversized count at the end of
            // the line. Empty fields are kept: "a", tab, tab, "b" gives three.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

inline double ParseDouble(std::string_view text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "1.5x" is refused.
    if (error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("not a number: " + std::string(text));
    return value;
}

inline double RelativeError(double value, double reference)
{
    // With a zero reference the quotient is undefined, so the absolute error is returned.
    return reference == 0.0 ? std::abs(value) : std::abs(value / reference - 1.0);
}

} // namespace DovrakelTests

/*
 * Reads the reference tables from the source tree while the tests run. LoadPattern fills x, yo and
 * w row by row from the .tsv of a name, and LoadSolution sorts the tagged lines of its
 * _solution.txt into a Solution. Both pass their real numbers through ParseDouble, and a file that
 * cannot be opened or a malformed number throws instead of giving a partial answer.
 */
#pragma once
// The committed reference patterns and answers of tools/gen_lsq_reference.py.

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/data/refinement/FunctionModel.h"

namespace LsqTest {

// The reference answers: "start", "value" and "sigma" by name, "corr" by the
// pair of parameter positions.
struct Solution {
    std::map<std::string, double> start, value, sigma;
    std::map<std::pair<int, int>, double> corr;
};

inline double ParseDouble(const std::string& text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be one number: "1.5x" leaves end before the x and throws, as does an
    // empty string.
    if (ec != std::errc() || end != text.data() + text.size()) throw std::runtime_error("bad number " + text);
    return v;
}

inline std::string ReferencePath(const std::string& file) { return std::string(DOVRAKEL_SOURCE_DIR) + "/tests/data/refinement/" + file; }

inline Pattern LoadPattern(const std::string& name)
{
    std::ifstream in(ReferencePath(name + ".tsv"));
    if (!in) throw std::runtime_error("missing " + name);
    Pattern p;
    std::string a, b, c;
    while (in >> a >> b >> c) {
        p.x.push_back(ParseDouble(a));
        p.yo.push_back(ParseDouble(b));
        p.w.push_back(ParseDouble(c));
    }
    return p;
}

inline Solution LoadSolution(const std::string& name)
{
    std::ifstream in(ReferencePath(name + "_solution.txt"));
    if (!in) throw std::runtime_error("missing solution " + name);
    Solution s;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, first, second, third;
        words >> kind >> first >> second;
        // Only corr lines have a fourth word: "corr 0 1 0.5" stores 0.5 under (0, 1). Lines of an
        // unlisted kind are skipped.
        if (kind == "corr") {
            words >> third;
            s.corr[{std::stoi(first), std::stoi(second)}] = ParseDouble(third);
        } else if (kind == "start") {
            s.start[first] = ParseDouble(second);
        } else if (kind == "value") {
            s.value[first] = ParseDouble(second);
        } else if (kind == "sigma") {
            s.sigma[first] = ParseDouble(second);
        }
    }
    return s;
}

}  // namespace LsqTest

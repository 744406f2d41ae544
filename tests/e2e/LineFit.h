#pragma once
// The smallest script that refines against a measured pattern: a straight
// line with some scatter (a perfect fit would give no report to write),
// fitted by a polynomial of two refinable coefficients. Its run writes every
// file a run can write beside the script: the backup, the rewritten script,
// the results report and the chart.

#include <string>

namespace E2e {

inline std::string LinePattern()
{
    std::string pattern;
    for (int i = 0; i <= 20; ++i)
        pattern += std::to_string(10 + i) + " " + std::to_string(5 + 2 * i + i % 3) + " 1\r\n";
    return pattern;
}

inline const std::string LineScript = "a = @1\r\nb = @1\r\nDATA \"line.xye\"\r\n    POLYNOMIAL a b\r\n";

} // namespace E2e

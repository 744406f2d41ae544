// Every Hall symbol of the compiled-in table is read whole by the shared Hall
// symbol pattern, and its parts rebuild the symbol.
#include "language/SharedPatterns.h"
#include "spacegroups/Symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Dovrakel::RegExBase;
using Dovrakel::Crystallography::Symbols;

TEST(HallSymbolPattern, ReadsEveryHallSymbolOfTheTable)
{
    int checked = 0;
    for (const auto& row : Symbols::Table()) {
        const std::string hall(row.Hall);
        SCOPED_TRACE(std::string(row.Key) + " " + hall);
        const auto match = RegExBase::HallSymbolPattern().Match(hall);
        ASSERT_TRUE(match.Success());
        EXPECT_EQ(match.Index(), 0);
        EXPECT_EQ(match.Value(), hall);

        std::string rebuilt = match.Group("Inverse").Success ? "-" : "";
        rebuilt += match.Group("Lattice").Value;
        for (const auto& operation : match.Group("Operations").Captures)
            rebuilt += " " + operation.Value;
        if (match.Group("V").Success && !match.Group("V").Value.empty())
            rebuilt += " " + match.Group("V").Value;
        EXPECT_EQ(rebuilt, hall);
        ++checked;
    }
    EXPECT_EQ(checked, 530);
}

} // namespace

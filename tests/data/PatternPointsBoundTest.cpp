// The bound of a pattern's points when a file is read: a text of more point lines than the
// bound is refused with one record before any array is made; one at the bound is read.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "data/DataTXTProcess.h"
#include "foundation/NumberServices.h"
#include "language/IDovrakelTextServices.h"
#include "language/Pools.h"
#include "language/ProcessTextServices.h"

namespace {

using Dovrakel::Objects::Data::DataArray;
using Dovrakel::Objects::Data::DataTXTProcess;

class NoTextServices : public Dovrakel::Objects::IDovrakelTextServices {};

struct BoundCase {
    const char* name;
    const char* head;  // the header line, or none for the column form
    const char* line;  // one point line
    std::size_t points;
    const char* detail;  // of the refusal; none when the text is read
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class PointsBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PointsBound, IsCheckedBeforeTheArraysExist)
{
    const BoundCase& c = GetParam();
    std::string text;
    if (c.head != nullptr) text = std::string(c.head) + "\n";
    text.reserve(text.size() + c.points * (std::char_traits<char>::length(c.line) + 1));
    for (std::size_t i = 0; i < c.points; ++i) (text += c.line) += '\n';
    Dovrakel::Pools pools(std::make_shared<Dovrakel::ProcessCodeBasic::ProcessTextServices>(),
                          std::make_shared<NoTextServices>(), std::make_shared<Plinthos::Numbers::NumberServices>());
    DataTXTProcess process;
    DataArray x, y, e;
    process.ReadXYE(text, x, y, e, &pools, "long.xye");
    const auto errors = pools.ErrorsRead();
    if (c.detail == nullptr) {
        EXPECT_TRUE(errors.empty());
        ASSERT_TRUE(x && y);
        EXPECT_EQ(x->size(), c.points);
        EXPECT_EQ(y->size(), c.points);
        return;
    }
    EXPECT_FALSE(x || y || e);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Code, 140);
    EXPECT_EQ(errors[0].Message, "Error in Experimental data File");
    EXPECT_EQ(errors[0].Detail, c.detail);
}

constexpr std::size_t Bound = DataTXTProcess::MaximumPoints;

INSTANTIATE_TEST_SUITE_P(
    Texts, PointsBound,
    ::testing::Values(BoundCase{"ColumnsOverTheBound", nullptr, "1 2", Bound + 1,
                                "The file \"long.xye\" has 10000001 points; at most 10000000 are read"},
                      BoundCase{"HeaderOverTheBound", "0 1 10000000", "7", Bound + 1,
                                "The file \"long.xye\" has 10000001 points; at most 10000000 are read"},
                      BoundCase{"HeaderAtTheBound", "0 1 9999999", "7", Bound, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

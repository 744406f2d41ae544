// The profile terms' results: one record per term, made by the term, in order.
#include <gtest/gtest.h>

#include "profiles/ProfileResultsSeam.h"
#include "tests/interpreter/text/ReportFixture.h"

namespace ReportTest {
namespace {

class Term : public Dovrakel::Objects::Profiles::IProfileResults {
public:
    explicit Term(std::string word) : word_(std::move(word)) {}
    void GetResults(ResultsObjectsGeneral& results) override
    {
        results.ObjectClass = word_;
        results.PropertiesDecimal = {{"Width", N(0.05, 0.01)}};
        results.Children.push_back(Object("Split"));
    }

private:
    std::string word_;
};

TEST(ProfileSeam, EachTermFillsItsOwnRecordInOrder)
{
    std::vector<ResultsObjectsGeneral> records(3);  // left from an earlier call
    Dovrakel::Objects::Profiles::GetProfileResults({std::make_shared<Term>("Gauss"), nullptr, std::make_shared<Term>("Lorentz")}, records);
    ASSERT_EQ(records.size(), 2u);
    Writers w;
    EXPECT_EQ(w.general->GetResultText(&records[0]), "Gauss \r\n\tWidth: 0.05(1)\r\n\tSplit");
    EXPECT_EQ(records[1].get_Name(), "Lorentz");
}

}  // namespace
}  // namespace ReportTest

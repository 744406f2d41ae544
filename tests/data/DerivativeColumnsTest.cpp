// Twins prewarmed before the first pass: as many as asked for, for a pattern
// of any length, and none once twins are built.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DataHarness.h"
#include "data/DataPoints.h"
#include "data/DerivativeColumns.h"
#include "data/DerivativeTwin.h"

namespace DataTest {
namespace {

using Dovrakel::Objects::Data::DerivativeColumns;
using Dovrakel::Objects::Data::DerivativeTwin;

// A twin with no objects: its prewarming pattern draws nothing.
class EmptyTwin final : public DerivativeTwin {
public:
    explicit EmptyTwin(Dovrakel::IPools& pools) : pools_(pools) {}
    Dovrakel::IPools& Pools() override { return pools_; }
    const std::vector<std::shared_ptr<DataXYE>>& Objects() override { return objects_; }

private:
    Dovrakel::IPools& pools_;
    std::vector<std::shared_ptr<DataXYE>> objects_;
};

class Prewarm : public DataHarness {
protected:
    // The twins a prewarming of three builds for a pattern of `points` points on four threads.
    std::size_t Built(int points)
    {
        Write("p.xye", Ramp(1, points));
        Load("c = @0\nDATA \"p.xye\"\n    POLYNOMIAL 10 c 0.01\n");
        EXPECT_EQ(Errors(), std::vector<ErrorRow>{});
        pools.CountThreadsWrite(4);
        DerivativeColumns columns;
        columns.SetFactory([this] { return std::make_unique<EmptyTwin>(pools); });
        columns.Prewarm(objects, 3, pools);
        columns.Prewarm(objects, 3, pools);  // twins are built already: nothing more
        columns.Reset();                      // waits for the prewarming; the counts stay
        return columns.BuiltCount();
    }
};

TEST_F(Prewarm, BuildsTheTwinsAskedForWhateverThePatternsLength)
{
    for (const int points : {600, static_cast<int>(Dovrakel::Objects::Data::KeptScratchPoints) + 1})
        EXPECT_EQ(Built(points), 3u) << points;
}

}  // namespace
}  // namespace DataTest

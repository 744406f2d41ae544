// One tree evaluated from 8 threads at once, each at its own abscissa: every
// call must get the widths of its own arguments and a draw of its own thread.
// Run under ThreadSanitizer by `make check-tsan`.

#include <cmath>
#include <thread>
#include <vector>

#include "NodesFixture.h"
#include "language/math/DiffractionMethods.h"

namespace NodesTest {
namespace {

using ParallelEvaluationTest = NodesFixture;

TEST_F(ParallelEvaluationTest, EachCallGetsItsOwnResult)
{
    // 1000 H + 10^6 eta of pseudo-Voigt(X, 1), plus a uniform draw in [-0.5, 0.5).
    auto root = Parse("1000*PSVOIGTH(X 1) + 1000000*PSVOIGTETA(X 1) + (RANDON(X 0.5) - X)");
    ASSERT_EQ(pools.ErrorsCount(), 0);
    root->PreCalculeNode();

    constexpr int Threads = 8;
    constexpr int Calls = 2000;
    std::vector<int> wrong(Threads, 0);
    std::vector<int> distinct(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            const double x = 1.0 + t;
            const auto [H, eta] = Dovrakel::Math::DiffractionMethods::psVoigtFWHM(x, 1.0);
            const double expected = 1000 * H + 1000000 * eta;
            const CarrierAlias point(nullptr, x);
            double previous = NaN;
            for (int i = 0; i < Calls; ++i) {
                const double v = root->GetValue(nullptr, nullptr, &point);
                const double draw = v - expected;
                if (!(draw >= -0.5 - 1e-6 && draw < 0.5 + 1e-6)) ++wrong[t];
                if (v != previous) ++distinct[t];
                previous = v;
            }
        });
    }
    for (auto& w : workers) w.join();

    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        EXPECT_GT(distinct[t], Calls / 2) << "thread " << t;
    }
    EXPECT_EQ(pools.ErrorsCount(), 0);
}

}  // namespace
}  // namespace NodesTest

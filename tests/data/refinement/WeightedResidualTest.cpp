// The right-hand side of the normal equations, J W (yo - yc), summed block by
// block without the whole weighted residual, against the matrix-vector
// product with that vector: the same bits for every count of rows (the
// product takes them eight, four, two and one at a time) and of points (odd
// counts leave a last point, counts across the blocks).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "data/refinement/LeastSquares.h"

namespace LsqTest {
namespace {

using Dovrakel::Objects::Refinement::LeastSquares;
using Dovrakel::Objects::Refinement::WeightedResidualProduct;

struct Shape {
    Eigen::Index rows;
    Eigen::Index points;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.rows << " x " << s.points; }

class WeightedResidual : public ::testing::TestWithParam<Shape> {};

TEST_P(WeightedResidual, SameBitsAsTheProductWithTheWholeVector)
{
    const Shape s = GetParam();
    std::mt19937_64 random(static_cast<std::uint64_t>(s.rows * 100003 + s.points));
    std::uniform_real_distribution<double> value(-3.0, 5.0);
    LeastSquares::RowMatrix jacobian(s.rows, s.points);
    for (Eigen::Index r = 0; r < s.rows; ++r)
        for (Eigen::Index k = 0; k < s.points; ++k) jacobian(r, k) = value(random) * 1e3;
    std::vector<double> yo(static_cast<std::size_t>(s.points)), w(yo.size()), yc(yo.size());
    for (std::size_t k = 0; k < yo.size(); ++k) {
        yo[k] = value(random) * 100;
        yc[k] = value(random) * 100;
        w[k] = 1 / (1 + value(random) * value(random));
    }
    Eigen::VectorXd residual(s.points);
    for (Eigen::Index k = 0; k < s.points; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        residual[k] = w[kk] * (yo[kk] - yc[kk]);
    }
    const Eigen::VectorXd expected = jacobian * residual;
    const Eigen::VectorXd b = WeightedResidualProduct(jacobian, yo, w, yc);
    ASSERT_EQ(b.size(), expected.size());
    for (Eigen::Index r = 0; r < s.rows; ++r)
        EXPECT_EQ(std::memcmp(&b[r], &expected[r], sizeof(double)), 0) << "row " << r << ": " << b[r] << " against "
                                                                        << expected[r];
}

INSTANTIATE_TEST_SUITE_P(Shapes, WeightedResidual,
                         ::testing::Values(Shape{1, 1}, Shape{1, 2}, Shape{2, 3}, Shape{3, 2047}, Shape{4, 2048},
                                           Shape{7, 2049}, Shape{8, 4096}, Shape{9, 6001}, Shape{15, 5001},
                                           Shape{32, 4099}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.rows) + "Rows" + std::to_string(info.param.points) +
                                    "Points";
                         });

}  // namespace
}  // namespace LsqTest

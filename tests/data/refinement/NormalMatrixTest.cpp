// The normal matrix J W J^T against the product it stands for: per block of
// 1024 points the symmetric rank update of the block's scaled rows, the
// blocks' lower triangles added in their order, then mirrored. The same bits
// for every count of variables (the update's panels take four, two and one
// row at a time, and its depth is cut into chunks), of points (short and full
// blocks, a short last block) and of threads, with one thread's buffers
// reused from shape to shape.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "data/refinement/NormalMatrix.h"

namespace LsqTest {
namespace {

using Dovrakel::Objects::Refinement::JacobianRows;
using Dovrakel::Objects::Refinement::WeightedNormalMatrix;

struct Shape {
    Eigen::Index rows;
    Eigen::Index points;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.rows << " x " << s.points; }

Eigen::MatrixXd BlockByBlock(const JacobianRows& jacobian, const std::vector<double>& w)
{
    constexpr Eigen::Index Block = 1024;
    const Eigen::Index p = jacobian.rows();
    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(p, p);
    for (Eigen::Index start = 0; start < jacobian.cols(); start += Block) {
        const Eigen::Index length = std::min(Block, jacobian.cols() - start);
        Eigen::VectorXd root(length);
        for (Eigen::Index k = 0; k < length; ++k) root[k] = std::sqrt(w[static_cast<std::size_t>(start + k)]);
        const JacobianRows scaled = jacobian.middleCols(start, length) * root.asDiagonal();
        Eigen::MatrixXd block = Eigen::MatrixXd::Zero(p, p);
        block.selfadjointView<Eigen::Lower>().rankUpdate(scaled);
        sum.triangularView<Eigen::Lower>() += block;
    }
    sum.triangularView<Eigen::StrictlyUpper>() = sum.transpose();
    return sum;
}

class NormalMatrix : public ::testing::TestWithParam<Shape> {};

TEST_P(NormalMatrix, SameBitsAsTheRankUpdatesOfTheBlocksOnAnyNumberOfThreads)
{
    const Shape s = GetParam();
    std::mt19937_64 random(static_cast<std::uint64_t>(s.rows * 100003 + s.points));
    std::uniform_real_distribution<double> value(-3.0, 5.0), exponent(-6.0, 6.0), weight(0.01, 2.0);
    JacobianRows jacobian(s.rows, s.points);
    for (Eigen::Index r = 0; r < s.rows; ++r)
        for (Eigen::Index k = 0; k < s.points; ++k) jacobian(r, k) = value(random) * std::exp(exponent(random));
    std::vector<double> w(static_cast<std::size_t>(s.points));
    for (double& point : w) point = weight(random);
    if (w.size() > 2) w[w.size() / 2] = 0.0;

    std::vector<Eigen::MatrixXd> blocks;
    for (const int threads : {1, 8}) {
        Eigen::MatrixXd a;
        WeightedNormalMatrix(jacobian, w, threads, blocks, a);
        // After the call, which fixes the caches the products read.
        const Eigen::MatrixXd expected = BlockByBlock(jacobian, w);
        ASSERT_TRUE(expected.allFinite());
        ASSERT_EQ(a.rows(), s.rows);
        ASSERT_EQ(a.cols(), s.rows);
        for (Eigen::Index i = 0; i < s.rows; ++i)
            for (Eigen::Index j = 0; j < s.rows; ++j)
                ASSERT_EQ(std::memcmp(&a(i, j), &expected(i, j), sizeof(double)), 0)
                    << threads << " threads, A(" << i << ", " << j << ") = " << a(i, j) << " against "
                    << expected(i, j);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, NormalMatrix,
                         ::testing::Values(Shape{1, 1}, Shape{1, 1025}, Shape{2, 3}, Shape{3, 1023}, Shape{4, 1024},
                                           Shape{5, 2049}, Shape{7, 6001}, Shape{13, 3000}, Shape{32, 2049},
                                           Shape{33, 1500}, Shape{64, 1030}, Shape{6, 0}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.rows) + "Rows" + std::to_string(info.param.points) +
                                    "Points";
                         });

}  // namespace
}  // namespace LsqTest

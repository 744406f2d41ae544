#pragma once
// The normal matrix of a weighted least-squares step, A = J W J^T, for a
// Jacobian of P rows (variables) over N points and the points' weights.
//
// The points are taken in fixed blocks; each block's lower triangle is one
// symmetric rank update of the block's rows scaled by sqrt(w), and the blocks
// are added in their order, then mirrored, so A is exactly symmetric and has
// the same bits whatever the number of threads that computes the blocks and
// whatever caches the processor reports.

#include <span>
#include <vector>

#include <Eigen/Dense>

namespace Dovrakel::Objects::Refinement {

using JacobianRows = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Sets `result` to A on at most `threads` threads; `blocks` keeps the blocks'
// sums from one call to the next, so that no large array is made per call.
void WeightedNormalMatrix(const JacobianRows& jacobian, std::span<const double> w, int threads,
                          std::vector<Eigen::MatrixXd>& blocks, Eigen::MatrixXd& result);

}  // namespace Dovrakel::Objects::Refinement

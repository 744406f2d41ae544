// LeastSquares: the weighted normal equations of a Gauss-Newton step and their
// damped solution in unit-diagonal scaled form (Marquardt 1963):
//     A = J W J^T,  b = J W (yo - yc)
//     S_ij = A_ij / sqrt(A_ii A_jj),  b'_i = b_i / sqrt(A_ii)
//     (S + lambda I) x = b',  delta_i = x_i / sqrt(A_ii)
// A variable with A_ii = 0 moves no point: it is left out of the solve.

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "data/refinement/LeastSquares.h"
#include "data/refinement/NormalMatrix.h"
#include "foundation/Constants.h"
#include "foundation/NumberFormat.h"
#include "language/nodes/Variable.h"

namespace Dovrakel::Objects::Refinement {

using Plinthos::Numbers::Format;

namespace {

using Plinthos::NaN;

// A reciprocal condition number at this level means the matrix is singular to
// working precision: its determinant counts as 0.
constexpr double SingularRcond = 64 * std::numeric_limits<double>::epsilon();

bool IsUsable(const Eigen::LDLT<Eigen::MatrixXd>& ldlt)
{
    return ldlt.info() == Eigen::Success && ldlt.rcond() > SingularRcond;
}

}  // namespace

// b = J W (yo - yc), the weighted residual formed block by block and never
// held whole. Each row's sum runs as the vectorised matrix-vector product
// adds it up (two interleaved partial sums over the even and the odd points,
// added at the end, then an odd last point), so b has the same bits as the
// product with the whole residual vector.
Eigen::VectorXd WeightedResidualProduct(const LeastSquares::RowMatrix& jacobian, std::span<const double> yo,
                                        std::span<const double> w, const std::vector<double>& yc)
{
    const Eigen::Index p = jacobian.rows();
    const Eigen::Index n = jacobian.cols();
    constexpr Eigen::Index Block = 2048;  // even: the pairs never straddle two blocks
    std::vector<double> even(static_cast<size_t>(p), 0.0), odd(static_cast<size_t>(p), 0.0);
    double residual[Block];
    const Eigen::Index paired = n - n % 2;
    for (Eigen::Index start = 0; start < paired; start += Block) {
        const Eigen::Index length = std::min(Block, paired - start);
        for (Eigen::Index k = 0; k < length; ++k) {
            const auto kk = static_cast<size_t>(start + k);
            residual[k] = w[kk] * (yo[kk] - yc[kk]);
        }
        // Four rows at a time: their sums are independent chains, which the
        // processor can overlap, each still in its own order.
        Eigen::Index r = 0;
        for (; r + 4 <= p; r += 4) {
            const double* row0 = jacobian.row(r).data() + start;
            const double* row1 = jacobian.row(r + 1).data() + start;
            const double* row2 = jacobian.row(r + 2).data() + start;
            const double* row3 = jacobian.row(r + 3).data() + start;
            double* e = even.data() + r;
            double* o = odd.data() + r;
            double e0 = e[0], e1 = e[1], e2 = e[2], e3 = e[3];
            double o0 = o[0], o1 = o[1], o2 = o[2], o3 = o[3];
            for (Eigen::Index k = 0; k < length; k += 2) {
                e0 = e0 + row0[k] * residual[k];
                o0 = o0 + row0[k + 1] * residual[k + 1];
                e1 = e1 + row1[k] * residual[k];
                o1 = o1 + row1[k + 1] * residual[k + 1];
                e2 = e2 + row2[k] * residual[k];
                o2 = o2 + row2[k + 1] * residual[k + 1];
                e3 = e3 + row3[k] * residual[k];
                o3 = o3 + row3[k + 1] * residual[k + 1];
            }
            e[0] = e0, e[1] = e1, e[2] = e2, e[3] = e3;
            o[0] = o0, o[1] = o1, o[2] = o2, o[3] = o3;
        }
        for (; r < p; ++r) {
            const double* row = jacobian.row(r).data() + start;
            double e = even[static_cast<size_t>(r)];
            double o = odd[static_cast<size_t>(r)];
            for (Eigen::Index k = 0; k < length; k += 2) {
                e = e + row[k] * residual[k];
                o = o + row[k + 1] * residual[k + 1];
            }
            even[static_cast<size_t>(r)] = e;
            odd[static_cast<size_t>(r)] = o;
        }
    }
    Eigen::VectorXd b(p);
    for (Eigen::Index r = 0; r < p; ++r) {
        double sum = even[static_cast<size_t>(r)] + odd[static_cast<size_t>(r)];
        if (paired < n) {
            const auto last = static_cast<size_t>(paired);
            sum += jacobian(r, paired) * (w[last] * (yo[last] - yc[last]));
        }
        b[r] = 0.0 + sum;
    }
    return b;
}

void LeastSquares::NonLinearLeastSquares()
{
    if (pools_.get_IsCancel()) return;
    const Eigen::Index p = jacobian.rows();

    if (!normalMatrixPresent_ || newJacobian) {
        const auto yo = model_.Observed();
        const auto w = model_.Weights();
        WeightedNormalMatrix(jacobian, w, pools_.get_ThreadCount(), normalBlocks_, normalMatrix);
        rightHandSide = WeightedResidualProduct(jacobian, yo, w, yc);
        for (Eigen::Index i = 0; i < p; ++i) {
            const double a = normalMatrix(i, i);
            rightHandSide[i] = a == 0 ? 0.0 : rightHandSide[i] / std::sqrt(a);
            if (a == 0 && static_cast<size_t>(i) < jacobianKeys_.size())
                Terminal(2, "The " + Var(jacobianKeys_[static_cast<size_t>(i)]).ToStringWithValueLine() +
                                " changes no calculated point and was left out of this step");
        }
        normalMatrixPresent_ = true;
    }

    std::vector<Eigen::Index> active;
    for (Eigen::Index i = 0; i < p; ++i)
        if (normalMatrix(i, i) != 0) active.push_back(i);
    const auto m = static_cast<Eigen::Index>(active.size());
    Eigen::VectorXd scale(p);
    for (Eigen::Index i = 0; i < p; ++i) scale[i] = std::sqrt(normalMatrix(i, i));

    Eigen::MatrixXd undamped(m, m);
    Eigen::VectorXd b(m);
    for (Eigen::Index a = 0; a < m; ++a) {
        const Eigen::Index ia = active[static_cast<size_t>(a)];
        b[a] = rightHandSide[ia];
        for (Eigen::Index c = a; c < m; ++c) {
            const Eigen::Index ic = active[static_cast<size_t>(c)];
            undamped(a, c) = undamped(c, a) = normalMatrix(ia, ic) / (scale[ia] * scale[ic]);
        }
    }
    Eigen::MatrixXd damped = undamped;
    const double l = std::isnan(lambda) ? 0.0 : lambda;
    const bool isDamped = settings.Stabilization == Enumerators::EnumeratorProperty::Marquardt && l != 0;
    if (isDamped) damped.diagonal().array() += l;

    hasDelta = false;
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(damped);
    if (m > 0) {
        const bool finite = damped.allFinite();
        const double det = finite ? ldlt.vectorD().prod() : NaN;
        if (!finite || std::isnan(det) || det == 0 || !IsUsable(ldlt)) {
            const double shown = !finite || std::isnan(det) ? NaN : 0.0;
            pools_.ErrorsWrite(settings.line, 4310, settings.objectClass,
                               "The determinant of Matrix A is " + Format(shown, "G5") +
                                   ", therefore inversion is not possible. Try to slightly change some of the "
                                   "refinable variables");
            newJacobian = false;
            return;
        }
    }
    const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(m, m);
    Eigen::MatrixXd inverse = ldlt.solve(identity);
    inverse = 0.5 * (inverse + inverse.transpose()).eval();
    Eigen::MatrixXd undampedInverse = inverse;
    if (isDamped) {
        const Eigen::LDLT<Eigen::MatrixXd> plain(undamped);
        if (IsUsable(plain)) {
            undampedInverse = plain.solve(identity);
            undampedInverse = 0.5 * (undampedInverse + undampedInverse.transpose()).eval();
        } else {
            undampedInverse = Eigen::MatrixXd::Constant(m, m, NaN);
        }
    }

    // Back to the variables' units; a variable left out is undetermined.
    normalMatrixInverse = Eigen::MatrixXd::Constant(p, p, NaN);
    scaledInverse = Eigen::MatrixXd::Zero(p, p);
    for (Eigen::Index a = 0; a < m; ++a) {
        const Eigen::Index ia = active[static_cast<size_t>(a)];
        for (Eigen::Index c = 0; c < m; ++c) {
            const Eigen::Index ic = active[static_cast<size_t>(c)];
            scaledInverse(ia, ic) = inverse(a, c);
            normalMatrixInverse(ia, ic) = undampedInverse(a, c) / (scale[ia] * scale[ic]);
        }
    }
    if (inverse.hasNaN()) {
        pools_.ErrorsWrite(settings.line, 4310, settings.objectClass, "The inversiont of Matrix A result NaN values");
        newJacobian = false;
        return;
    }
    const Eigen::VectorXd x = ldlt.solve(b);
    delta = Eigen::VectorXd::Zero(p);
    for (Eigen::Index a = 0; a < m; ++a) {
        const Eigen::Index ia = active[static_cast<size_t>(a)];
        delta[ia] = x[a] / scale[ia];
    }
    hasDelta = true;
    newJacobian = false;
}

}  // namespace Dovrakel::Objects::Refinement

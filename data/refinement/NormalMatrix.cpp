#include "data/refinement/NormalMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/ParallelFor.h"

namespace Dovrakel::Objects::Refinement {

namespace {

// Points per block of the normal matrix's sum.
constexpr Eigen::Index NormalBlock = 1024;

// The products split their depth into chunks sized from the processor's
// caches, and the chunks decide the order of the sums, hence the last bits of
// A. Fixed sizes (those of the machines the reference outputs come from) give
// every machine the same chunks and the same bits. Set, where they differ, on
// the calling thread before the block tasks start.
void FixProductBlocking()
{
    constexpr std::ptrdiff_t L1 = 48 * 1024, L2 = 1024 * 1024, L3 = 532676608;
    if (Eigen::l1CacheSize() != L1 || Eigen::l2CacheSize() != L2 || Eigen::l3CacheSize() != L3)
        Eigen::setCpuCacheSizes(L1, L2, L3);
}

// Storage that keeps its capacity when a smaller size is asked for: the last
// block of points is shorter than the others, and a buffer that followed it
// would be made afresh twice a call.
using Buffer = std::vector<double, Eigen::aligned_allocator<double>>;

double* Reserve(Buffer& buffer, Eigen::Index size)
{
    if (buffer.size() < static_cast<size_t>(size)) buffer.resize(static_cast<size_t>(size));
    return buffer.data();
}

// What one thread needs for a block: its scaled rows and the packed panels of
// the rank update, which would otherwise be allocated (and their pages
// faulted in) by every update of more than a few variables.
struct BlockScratch {
    Buffer roots;  // sqrt(w) of the block's points
    Buffer scaled;
    Buffer packedLeft;
    Buffer packedRight;
};

// The panel sizes a symmetric rank update of `size` rows over `depth` points
// chooses for itself, with the panels in the thread's own buffers.
class KeptPanels : public Eigen::internal::level3_blocking<double, double> {
public:
    KeptPanels(Eigen::Index size, Eigen::Index depth, BlockScratch& scratch)
    {
        m_mc = size;
        m_nc = size;
        m_kc = depth;
        Eigen::Index columns = size;
        Eigen::internal::computeProductBlockingSizes<double, double, 1>(m_kc, m_mc, columns, Eigen::Index{1});
        m_blockA = Reserve(scratch.packedLeft, m_kc * m_mc);
        m_blockB = Reserve(scratch.packedRight, m_kc * size);
    }
};

// lower(sum) += rows rows^T for `size` rows of `depth` points (row-major,
// rows `stride` apart): the kernel and the panels of the rank update of a
// self-adjoint view, so each element's sum runs in the same order.
void LowerRankUpdate(const double* rows, Eigen::Index size, Eigen::Index depth, Eigen::Index stride,
                     Eigen::MatrixXd& sum, BlockScratch& scratch)
{
    KeptPanels panels(size, depth, scratch);
    using Update = Eigen::internal::general_matrix_matrix_triangular_product<
        Eigen::Index, double, Eigen::RowMajor, false, double, Eigen::ColMajor, false, Eigen::ColMajor, 1, Eigen::Lower>;
    Update::run(size, depth, rows, stride, rows, stride, sum.data(), 1, sum.outerStride(), 1.0, panels);
}

}  // namespace

void WeightedNormalMatrix(const JacobianRows& jacobian, std::span<const double> w, int threads,
                          std::vector<Eigen::MatrixXd>& blocks, Eigen::MatrixXd& result)
{
    const Eigen::Index p = jacobian.rows();
    const Eigen::Index n = jacobian.cols();
    static const bool eigenReady = (Eigen::initParallel(), true);
    (void)eigenReady;
    FixProductBlocking();
    blocks.resize(static_cast<size_t>((n + NormalBlock - 1) / NormalBlock));
    Plinthos::Threading::ParallelFor(threads, blocks.size(), [&](size_t b) {
        const Eigen::Index start = static_cast<Eigen::Index>(b) * NormalBlock;
        const Eigen::Index length = std::min(NormalBlock, n - start);
        thread_local BlockScratch scratch;
        double* roots = Reserve(scratch.roots, length);
        for (Eigen::Index k = 0; k < length; ++k) roots[k] = std::sqrt(w[static_cast<size_t>(start + k)]);
        double* scaled = Reserve(scratch.scaled, p * length);
        for (Eigen::Index r = 0; r < p; ++r) {
            const double* row = jacobian.row(r).data() + start;
            double* out = scaled + r * length;
            for (Eigen::Index k = 0; k < length; ++k) out[k] = row[k] * roots[k];
        }
        blocks[b].setZero(p, p);
        if (p > 0) LowerRankUpdate(scaled, p, length, length, blocks[b], scratch);
    });
    result.setZero(p, p);
    for (const Eigen::MatrixXd& block : blocks) result.triangularView<Eigen::Lower>() += block;
    result.triangularView<Eigen::StrictlyUpper>() = result.transpose();
}

}  // namespace Dovrakel::Objects::Refinement

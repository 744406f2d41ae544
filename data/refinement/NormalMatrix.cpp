#include "data/refinement/NormalMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/ParallelFor.h"

namespace Dovrakel::Objects::Refinement {

namespace {

// out[k] = row[k] * roots[k] for k < n, two points at a time.
void Scale(const double* row, const double* roots, Eigen::Index n, double* out)
{
    using Pair = double __attribute__((vector_size(16)));
    const auto load = [](const double* at) {
        Pair pair;
        std::memcpy(&pair, at, sizeof pair);
        return pair;
    };
    Eigen::Index k = 0;
    for (; k + 2 <= n; k += 2) {
        const Pair product = load(row + k) * load(roots + k);
        std::memcpy(out + k, &product, sizeof product);
    }
    if (k < n) out[k] = row[k] * roots[k];
}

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

// Memory a thread keeps for the blocks it updates, which only grows: a first
// touch of a page costs a fault, and on virtual machines a fault can take
// tens of microseconds, many times the arithmetic the page serves.
using KeptMemory = std::vector<double, Eigen::aligned_allocator<double>>;

double* Reserve(KeptMemory& memory, Eigen::Index doubles)
{
    if (memory.size() < static_cast<std::size_t>(doubles)) memory.resize(static_cast<std::size_t>(doubles));
    return memory.data();
}

// Doubles, rounded up to whole 64-byte lines, so that every part of the kept
// memory starts as aligned as the whole.
Eigen::Index Lines(Eigen::Index doubles) { return (doubles + 7) / 8 * 8; }

// The depth chunks a symmetric rank update of `size` rows over `depth` points
// chooses for itself; its packed panels are placed by the caller. The rows are
// packed one diagonal tile of the kernel's at a time, not all at once: every
// element is still summed by the same micro-kernel in the same order (the
// tiles start where the kernel's row groups do, and the last holds the same
// short group), and the left panel is a fraction of the size.
class KeptPanels : public Eigen::internal::level3_blocking<double, double> {
public:
    KeptPanels(Eigen::Index size, Eigen::Index depth)
    {
        m_mc = size;
        m_nc = size;
        m_kc = depth;
        Eigen::Index columns = size;
        Eigen::internal::computeProductBlockingSizes<double, double, 1>(m_kc, m_mc, columns, Eigen::Index{1});
        using Traits = Eigen::internal::gebp_traits<double, double>;
        m_mc = std::min<Eigen::Index>(m_mc, std::lcm(Eigen::Index{Traits::mr}, Eigen::Index{Traits::nr}));
    }
    Eigen::Index LeftSize() const { return Lines(m_kc * m_mc); }
    Eigen::Index RightSize() const { return Lines(m_kc * m_nc); }
    void Place(double* left, double* right)
    {
        m_blockA = left;
        m_blockB = right;
    }
};

// lower(sum) += rows rows^T for `size` rows of `depth` points (row-major,
// rows `stride` apart): the kernel and the panels of the rank update of a
// self-adjoint view, so each element's sum runs in the same order.
void LowerRankUpdate(const double* rows, Eigen::Index size, Eigen::Index depth, Eigen::Index stride,
                     Eigen::MatrixXd& sum, KeptPanels& panels)
{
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
        blocks[b].setZero(p, p);
        if (p == 0) return;
        // The thread's memory holds the points' sqrt(w), one chunk of the
        // scaled rows and the two packed panels. The update runs chunk by
        // chunk of the depth it would cut the block into itself, so the
        // scaled rows are held one chunk at a time.
        KeptPanels panels(p, length);
        const Eigen::Index chunk = panels.kc();
        thread_local KeptMemory kept;
        double* roots = Reserve(kept, Lines(length) + Lines(p * chunk) + panels.LeftSize() + panels.RightSize());
        double* scaled = roots + Lines(length);
        panels.Place(scaled + Lines(p * chunk), scaled + Lines(p * chunk) + panels.LeftSize());
        for (Eigen::Index k = 0; k < length; ++k) roots[k] = std::sqrt(w[static_cast<size_t>(start + k)]);
        for (Eigen::Index from = 0; from < length; from += chunk) {
            const Eigen::Index depth = std::min(chunk, length - from);
            for (Eigen::Index r = 0; r < p; ++r)
                Scale(jacobian.row(r).data() + start + from, roots + from, depth, scaled + r * depth);
            LowerRankUpdate(scaled, p, depth, depth, blocks[b], panels);
        }
    });
    result.setZero(p, p);
    for (const Eigen::MatrixXd& block : blocks) result.triangularView<Eigen::Lower>() += block;
    result.triangularView<Eigen::StrictlyUpper>() = result.transpose();
}

}  // namespace Dovrakel::Objects::Refinement

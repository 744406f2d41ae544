/*
 * Sums a Chebyshev series into runs of points and keeps the polynomial tables, so that later sums
 * at the same abscissae with other coefficients only multiply and add. PreCalcule fixes the
 * mapping of x, and CalculeYc then passes each segment to AddRun. AddRun and AddBasis both borrow
 * a table by taking its entry out of the shared list and putting it back after use. The lock
 * covers the list and its counters only, so threads fill and read tables without blocking one
 * another.
 */
#include "data/functions/Chebyshev.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "data/functions/BackgroundFormulas.h"
#include "data/functions/FunctionSupport.h"

namespace Dovrakel::Objects::Functions {

void Chebyshev::PreCalcule(const DataCarrier& data, const DataPoints& points)
{
    FunctionBase::PreCalcule(data, points);
    // The stored range starts as NaN, which compares unequal to everything, so the first call
    // always enters here.
    if (data.XMin.X != xMinData || data.XMax.X != xMaxData) {
        xMinData = data.XMin.X;
        xMaxData = data.XMax.X;
        xSum = xMaxData + xMinData;
        xRange = xMaxData - xMinData;
    }
}

void Chebyshev::CalculeYc(Segments& target, const DataCarrier&, const DataPoints& points) const
{
    if (IsCalculeSkipped()) return;
    const std::vector<double>& c = *values;
    // One NaN coefficient would make every point NaN, so the first one found is reported and
    // nothing is added to the target.
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (!std::isnan(c[k])) continue;
        const std::vector<Math::Nodes::Node*> nodes = CoefficientNodes(*this);
        pools()->AddErrorNode(TerminalLevel(), Line(), 2210, ObjectClass(), "", k < nodes.size() ? nodes[k] : nullptr);
        return;
    }
    if (!points.xValues) return;
    const Segments& x = *points.xValues;
    for (std::size_t s = 0; s < x.size() && s < target.size(); ++s) {
        const std::size_t n = std::min(x[s].size(), target[s].size());
        AddRun(std::span<double>(target[s].data(), n), std::span<const double>(x[s].data(), n), c);
    }
}

namespace {

// The polynomials kept for all runs together, and the evaluations after which
// an entry no evaluation used gives its room up (abscissae of earlier data).
constexpr std::size_t KeptValues = std::size_t{1} << 20;
// Counted in evaluations, not in time: 65536 of them.
constexpr std::uint64_t UnusedEvaluations = std::uint64_t{1} << 16;

// Comparing bits lets a NaN match itself and keeps 0.0 apart from -0.0, which == would not do.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

}  // namespace

bool Chebyshev::Holds(const Polynomials& p, std::span<const double> x, std::size_t n) const
{
    // The cheap tests run first, so most mismatches end before the full comparison. front() and
    // back() need a run that is not empty, which AddRun and AddBasis ensure.
    return p.n == n && p.x.size() == x.size() && SameBits(p.xSum, xSum) && SameBits(p.xRange, xRange) &&
           SameBits(p.x.front(), x.front()) && SameBits(p.x.back(), x.back()) &&
           std::memcmp(p.x.data(), x.data(), x.size() * sizeof(double)) == 0;
}

// The caller becomes the sole owner of the entry. A second thread asking for the same run
// meanwhile finds nothing and gets null.
std::unique_ptr<Chebyshev::Polynomials> Chebyshev::TakeKept(std::span<const double> x, std::size_t n) const
{
    const std::lock_guard lock(polynomialsLock_);
    const auto found = std::find_if(polynomials_.begin(), polynomials_.end(),
                                    [&](const std::unique_ptr<Polynomials>& p) { return Holds(*p, x, n); });
    if (found == polynomials_.end()) return nullptr;
    std::unique_ptr<Polynomials> kept = std::move(*found);
    polynomials_.erase(found);
    kept->lastUse = ++evaluations_;
    return kept;
}

// keptValues_ goes on counting an entry while it is out of the list, so putting it back changes no
// count; only a dropped duplicate is subtracted.
void Chebyshev::PutBack(std::unique_ptr<Polynomials> kept) const
{
    const std::lock_guard lock(polynomialsLock_);
    // Another thread may have kept the same run meanwhile: one entry is enough.
    if (std::any_of(polynomials_.begin(), polynomials_.end(),
                    [&](const std::unique_ptr<Polynomials>& p) { return Holds(*p, kept->x, kept->n); }))
        keptValues_ -= kept->table.size();
    else
        polynomials_.push_back(std::move(kept));
}

void Chebyshev::AddRun(std::span<double> y, std::span<const double> x, const std::vector<double>& c) const
{
    const std::size_t n = c.size();
    // A run too large for the whole allowance is never kept: with 12 coefficients the limit is
    // 87381 points.
    if (n == 0 || x.empty() || x.size() * n > KeptValues) {
        Formulas::AddChebyshevRun(y, x, c, xSum, xRange);
        return;
    }
    std::unique_ptr<Polynomials> kept = TakeKept(x, n);
    if (!kept) {
        const std::lock_guard lock(polynomialsLock_);
        const std::uint64_t now = ++evaluations_;
        if (keptValues_ + x.size() * n > KeptValues)
            std::erase_if(polynomials_, [&](const std::unique_ptr<Polynomials>& p) {
                // At evaluation 70000 an entry last used at 4000 is dropped and one last used at
                // 5000 stays. Entries in use by other threads are not in the list, so they cannot
                // be erased here.
                if (now - p->lastUse <= UnusedEvaluations) return false;
                keptValues_ -= p->table.size();
                return true;
            });
        if (keptValues_ + x.size() * n <= KeptValues) {
            kept = std::make_unique<Polynomials>();
            kept->lastUse = now;
            // The room is claimed under the lock, before the table is filled, so other threads
            // already see it as taken. For 1000 points and 10 terms this reserves 88000 bytes and
            // counts 10000 values.
            if (kept->reservation.Resize((x.size() * n + x.size()) * sizeof(double)))
                keptValues_ += x.size() * n;
            else
                kept.reset();  // the budget is spent: computed, not kept
        }
    }
    if (!kept) {
        Formulas::AddChebyshevRun(y, x, c, xSum, xRange);
        return;
    }
    // An empty table marks an entry created just above; one taken from the list is already filled.
    if (kept->table.empty()) {
        kept->x.assign(x.begin(), x.end());
        kept->xSum = xSum;
        kept->xRange = xRange;
        kept->n = n;
        kept->table.resize(x.size() * n);
        Formulas::ChebyshevPolynomials(kept->table, x, n, xSum, xRange);
    }
    Formulas::AddChebyshevTerms(y, kept->table, c);
    PutBack(std::move(kept));
}

void Chebyshev::AddBasis(std::span<double> y, std::span<const double> x, std::span<const double> factors) const
{
    if (IsCalculeSkipped() || x.empty()) return;
    const std::size_t n = values->size();
    // Trailing zero factors are cut: {0, 0.5, 0, 0} leaves two terms. The lookup below still uses
    // the full n, because tables are kept by the length of the series.
    std::size_t terms = std::min(factors.size(), n);
    while (terms > 0 && factors[terms - 1] == 0.0) --terms;
    if (terms == 0) return;
    // The polynomials the series itself was summed from, when they are kept.
    if (std::unique_ptr<Polynomials> kept = TakeKept(x, n)) {
        Formulas::AddChebyshevBasisTerms(y, kept->table, n, factors.first(terms));
        PutBack(std::move(kept));
        return;
    }
    // Without a kept table the recurrence runs directly, and no entry is created for it.
    Formulas::AddChebyshevBasisRun(y, x, factors.first(terms), xSum, xRange);
}

}  // namespace Dovrakel::Objects::Functions

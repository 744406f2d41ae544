#pragma once
// CHEBYSHEV: a series of Chebyshev polynomials of the first kind in x mapped
// from the data range onto [-1, 1], the decimal parameters as coefficients
// (a leading text takes no part).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "data/FunctionBase.h"
#include "data/functions/BasisSeries.h"
#include "foundation/CacheBudget.h"

namespace Dovrakel::Objects::Functions {

class Chebyshev final : public FunctionBase, public BasisSeries {
public:
    // The coefficients; the data range again only when the data extremes changed.
    void PreCalcule(const DataCarrier& data, const DataPoints& points) override;
    // Nothing at any point, and error 2210 against the coefficient's
    // expression, when a coefficient is NaN.
    void CalculeYc(Segments& target, const DataCarrier& data, const DataPoints& points) const override;
    // The polynomials T_k of the coefficients' order, as the series sums them.
    void AddBasis(std::span<double> y, std::span<const double> x, std::span<const double> factors) const override;

    double xMinData = std::numeric_limits<double>::quiet_NaN();  // x of the data point of smallest x
    double xMaxData = std::numeric_limits<double>::quiet_NaN();  // x of the data point of largest x
    double xSum = std::numeric_limits<double>::quiet_NaN();      // xMaxData + xMinData
    double xRange = std::numeric_limits<double>::quiet_NaN();    // xMaxData - xMinData

private:
    // The polynomials at the points of the runs last evaluated (a data file,
    // or a block of one), with the bits of the abscissae, the data range and
    // the number of terms they came from. They do not depend on the
    // coefficients, so a refinement computes them once; every evaluation adds
    // c_k T_k from them, the same terms in the same order as the recurrence.
    struct Polynomials {
        std::vector<double> x;
        double xSum = 0.0;
        double xRange = 0.0;
        std::size_t n = 0;
        std::vector<double> table;
        std::uint64_t lastUse = 0;  // the evaluation that last added from it
        Plinthos::CacheReservation reservation;  // the bytes of x and table on the process's budget
    };
    // Adds the series into y at the abscissae x, from kept polynomials when it can.
    void AddRun(std::span<double> y, std::span<const double> x, const std::vector<double>& c) const;
    // Whether the entry holds the n polynomials at the abscissae x and the present data range.
    bool Holds(const Polynomials& p, std::span<const double> x, std::size_t n) const;
    // The kept entry of the n polynomials at x, taken out of the list (null when none is kept).
    std::unique_ptr<Polynomials> TakeKept(std::span<const double> x, std::size_t n) const;
    // An entry back into the list after use, unless another thread kept the same run meanwhile.
    void PutBack(std::unique_ptr<Polynomials> kept) const;
    // An entry is taken out while one thread adds from it and put back after.
    mutable std::mutex polynomialsLock_;
    mutable std::vector<std::unique_ptr<Polynomials>> polynomials_;
    mutable std::size_t keptValues_ = 0;  // the tables' values, all entries together
    mutable std::uint64_t evaluations_ = 0;
};

}  // namespace Dovrakel::Objects::Functions

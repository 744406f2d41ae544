#pragma once
// The uncertainties of the variables after a run. The refined variables keep
// theirs (sigma_i^2 = (A^-1)_ii chi2, set by the last step); every variable
// defined by an expression f gets the first-order propagation
//     sigma_f^2 = sum_k (sigma_k (f(x_k + d_k) - f(x)) / d_k)^2
// over the sources of uncertainty its expression reaches (the law of
// propagation of uncertainty, GUM 5.1.2, with uncorrelated sources and forward
// differences); a plain number without one gets 0.

#include <cstdint>
#include <vector>

namespace Dovrakel {
class IPools;
}

namespace Dovrakel::Objects::Refinement {

// Propagates in passes over the run state's key snapshot until no variable is
// undetermined (NaN), the run is cancelled, or a pass determines nothing new
// (an expression that stays NaN leaves the rest NaN). A refinable variable
// whose key is in `removed` (taken out of the fit in this run) stays
// undetermined rather than reading as exact.
void PropagateUncertainties(IPools& pools, const std::vector<std::int32_t>& removed);

}  // namespace Dovrakel::Objects::Refinement

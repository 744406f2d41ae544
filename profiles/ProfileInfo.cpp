#include "profiles/ProfileInfo.h"

#include <algorithm>

#include "language/CarrierReflection.h"

namespace Dovrakel::Objects::Profiles {

void TransformValues::Resize(std::size_t n)
{
    if (view_.size() == n && (lent_ || view_.data() == own_.data())) return;
    lent_ = false;
    if (own_.size() != n) own_.assign(n, Complex{});
    view_ = own_;
}

void TransformValues::Lend(std::span<Complex> storage)
{
    view_ = storage;
    lent_ = true;
}

void TransformValues::Release()
{
    lent_ = false;
    view_ = own_;
}

ProfileInfo::ProfileInfo(std::shared_ptr<ProfileBase> profile) : Profile(std::move(profile)) {}

std::span<const double> ProfileInfo::WholeY(std::vector<double>& scratch) const
{
    if (!IsWindowed()) return Y;
    scratch.assign(static_cast<std::size_t>(GridLength), 0.0);
    if (GridLength > 0) scratch.back() = YLast;
    for (std::ptrdiff_t k = YLow(); k <= YHigh(); ++k) scratch[static_cast<std::size_t>(k)] = GridValue(k);
    return scratch;
}

void ProfileInfo::ExpandY()
{
    if (!IsWindowed()) return;
    std::vector<double> whole;
    WholeY(whole);
    Y = std::move(whole);
    YMirrored = false;
    YFirst = 0;
    GridLength = -1;
    YLast = 0.0;
}

std::string ProfileInfo::PeakToString() const { return Math::PeakName(HKL, X); }

}  // namespace Dovrakel::Objects::Profiles

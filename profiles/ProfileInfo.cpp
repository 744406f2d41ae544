#include "profiles/ProfileInfo.h"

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

std::string ProfileInfo::PeakToString() const { return Math::PeakName(HKL, X); }

}  // namespace Dovrakel::Objects::Profiles

/*
 * Keeps a peak's samples and transform values in whichever storage suits them. A stretch of
 * samples is charged to the shared cache budget through KeptBytes, which must be brought up to
 * date whenever Y or its windowed state changes; expanding, dropping and destroying a record give
 * the bytes back.
 */
#include "profiles/ProfileInfo.h"

#include <algorithm>

#include "foundation/CacheBudget.h"
#include "language/CarrierReflection.h"

namespace Dovrakel::Objects::Profiles {

void TransformValues::Resize(std::size_t n)
{
    if (!state_) {
        if (n == 0) return;
        state_ = std::make_unique<State>();
    }
    State& s = *state_;
    if (s.view.size() == n && (s.lent || s.view.data() == s.own.data())) return;
    s.lent = false;
    // An own array already n long keeps its old values; only one of another length is zeroed.
    if (s.own.size() != n) s.own.assign(n, Complex{});
    s.view = s.own;
}

void TransformValues::Lend(std::span<Complex> storage)
{
    if (!state_) state_ = std::make_unique<State>();
    state_->view = storage;
    state_->lent = true;
}

void TransformValues::Release()
{
    if (!state_) return;
    state_->lent = false;
    state_->view = state_->own;
}

ProfileInfo::ProfileInfo(std::shared_ptr<ProfileBase> profile) : Profile(std::move(profile)) {}

ProfileInfo::~ProfileInfo()
{
    if (KeptBytes != 0) Plinthos::CacheBudget::Shared().Release(KeptBytes);
}

bool ProfileInfo::HoldStretch()
{
    Plinthos::CacheBudget& budget = Plinthos::CacheBudget::Shared();
    const std::size_t bytes = IsWindowed() ? Y.capacity() * sizeof(double) : 0;
    // Only growth is reserved: from 800 to 1200 bytes asks for 400. The size test comes first, so
    // nothing is reserved that the 32-bit KeptBytes could not record. A refusal leaves Y itself
    // untouched.
    if (bytes > KeptBytes && (bytes > std::numeric_limits<std::uint32_t>::max() || !budget.TryReserve(bytes - KeptBytes))) {
        budget.Release(KeptBytes);
        KeptBytes = 0;
        return false;
    }
    if (bytes < KeptBytes) budget.Release(KeptBytes - bytes);
    KeptBytes = static_cast<std::uint32_t>(bytes);
    return true;
}

void ProfileInfo::DropSamples()
{
    if (KeptBytes != 0) Plinthos::CacheBudget::Shared().Release(KeptBytes);
    KeptBytes = 0;
    // The swap frees the memory, where clear() would keep the capacity.
    std::vector<double>().swap(Y);
    YMirrored = false;
    YFirst = 0;
    GridLength = -1;
    YLast = 0.0;
    OwnStep = 0.0;
    SamplesDropped = true;
}

std::span<const double> ProfileInfo::WholeY(std::vector<double>& scratch) const
{
    if (!IsWindowed()) return Y;
    scratch.assign(static_cast<std::size_t>(GridLength), 0.0);
    if (GridLength > 0) scratch.back() = YLast;
    // Written after YLast, so a stretch reaching the grid's end overrides it. Mirrored with YFirst
    // 10 and four values, it covers 7 to 13, and index 7 reads Y[3].
    for (std::ptrdiff_t k = YLow(); k <= YHigh(); ++k) scratch[static_cast<std::size_t>(k)] = GridValue(k);
    return scratch;
}

void ProfileInfo::ExpandY()
{
    if (!IsWindowed()) return;
    if (OwnStep > 0.0) {
        // Samples of the record's own grid stand for no stretch of the
        // experimental's grid: they are dropped, to be sampled there anew.
        Y.clear();
        YMirrored = false;
        YFirst = 0;
        GridLength = -1;
        YLast = 0.0;
        OwnStep = 0.0;
        YGrid = SampleGrid::None;
        HoldStretch();
        return;
    }
    std::vector<double> whole;
    WholeY(whole);
    Y = std::move(whole);
    YMirrored = false;
    YFirst = 0;
    GridLength = -1;
    YLast = 0.0;
    // With GridLength now -1 this counts zero bytes and releases the whole holding.
    HoldStretch();
}

std::string ProfileInfo::PeakToString() const { return Math::PeakName(HKL, X); }

}  // namespace Dovrakel::Objects::Profiles

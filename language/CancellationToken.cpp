/*
 * Source, tokens and registrations share one state through shared pointers; it holds the flag, the
 * callback list and the mutex that guards the list. Cancel sets the flag once and runs the list,
 * Register adds to the list or runs the callback at once, and a registration takes its entry out
 * when destroyed.
 */
#include "language/CancellationToken.h"

#include <algorithm>

namespace Dovrakel {

CancellationRegistration::CancellationRegistration(std::shared_ptr<Detail::CancellationState> state, uint64_t id)
    : state_(std::move(state)), id_(id)
{
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_)
{
    other.id_ = 0;
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        // The callback held so far must go first: once its id is overwritten, nothing could take
        // it out of the list.
        Unregister();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

CancellationRegistration::~CancellationRegistration() { Unregister(); }

void CancellationRegistration::Unregister()
{
    // Ids start at 1, so 0 marks a registration with nothing to remove.
    if (!state_ || id_ == 0) return;
    std::lock_guard lock(state_->mutex);
    auto& callbacks = state_->callbacks;
    callbacks.erase(std::remove_if(callbacks.begin(), callbacks.end(),
                                   [this](const auto& entry) { return entry.first == id_; }),
                    callbacks.end());
    state_.reset();
    id_ = 0;
}

CancellationToken::CancellationToken(std::shared_ptr<Detail::CancellationState> state) : state_(std::move(state)) {}

bool CancellationToken::IsCancellationRequested() const
{
    return state_ && state_->cancelled.load(std::memory_order_acquire);
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const
{
    if (!state_) return {};
    std::unique_lock lock(state_->mutex);
    // Tested under the lock that Cancel holds while it sets the flag, so a callback is either in
    // the list Cancel runs or is run here; none falls between.
    if (state_->cancelled.load(std::memory_order_acquire)) {
        lock.unlock();
        callback();
        return {};
    }
    const uint64_t id = state_->nextId++;
    state_->callbacks.emplace_back(id, std::move(callback));
    return CancellationRegistration(state_, id);
}

CancellationTokenSource::CancellationTokenSource() : state_(std::make_shared<Detail::CancellationState>()) {}

void CancellationTokenSource::Cancel()
{
    // Callbacks run under the state's lock, so that an unregistering loop waits
    // until its callback has finished with the loop's context.
    std::lock_guard lock(state_->mutex);
    // The exchange returns the previous flag, so a second Cancel runs nothing.
    if (state_->cancelled.exchange(true, std::memory_order_acq_rel)) return;
    for (auto& entry : state_->callbacks) entry.second();
    state_->callbacks.clear();
}

bool CancellationTokenSource::IsCancellationRequested() const
{
    return state_->cancelled.load(std::memory_order_acquire);
}

CancellationToken CancellationTokenSource::Token() const { return CancellationToken(state_); }

}  // namespace Dovrakel

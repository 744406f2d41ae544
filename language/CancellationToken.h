#pragma once
// Cancellation shared by the parallel loops of one run: a source that is
// cancelled once, and cheap copies of its token that loops poll or register a
// callback on. A loop over oneTBB binds the token to its own context:
//
//     tbb::task_group_context context;
//     auto stop = token.Register([&context] { context.cancel_group_execution(); });
//     tbb::parallel_for(range, body, context);
//
// The registration unregisters when it is destroyed, waiting for a callback
// that is running at that moment. Callbacks must not register or unregister.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Dovrakel {

namespace Detail {
struct CancellationState {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;  // guards callbacks and serialises running them
    std::vector<std::pair<uint64_t, std::function<void()>>> callbacks;
    uint64_t nextId = 1;
};
}  // namespace Detail

class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::shared_ptr<Detail::CancellationState> state, uint64_t id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

private:
    void Unregister();
    std::shared_ptr<Detail::CancellationState> state_;
    uint64_t id_ = 0;
};

class CancellationToken {
public:
    // A token that is never cancelled.
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state);

    bool IsCancellationRequested() const;
    // The callback runs at once when the token is already cancelled, otherwise
    // when the source is cancelled.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

private:
    std::shared_ptr<Detail::CancellationState> state_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource();
    // Cancels the token and runs its registered callbacks at once, on this thread.
    void Cancel();
    bool IsCancellationRequested() const;
    CancellationToken Token() const;

private:
    std::shared_ptr<Detail::CancellationState> state_;
};

}  // namespace Dovrakel

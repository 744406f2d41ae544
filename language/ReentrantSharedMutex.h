#pragma once
// A reader-writer lock that a thread may take again while it holds it: a read
// inside a read or a write, and a write inside a write, only count. A write
// asked for while the thread holds only a read would wait for itself, so it
// is refused as a programming fault (std::logic_error).

#include <shared_mutex>

namespace Dovrakel {

class ReentrantSharedMutex {
public:
    ReentrantSharedMutex() = default;
    ReentrantSharedMutex(const ReentrantSharedMutex&) = delete;
    ReentrantSharedMutex& operator=(const ReentrantSharedMutex&) = delete;

    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();

private:
    struct Holding;
    Holding& HoldingOfThisThread();
    void Forget(Holding& holding);

    std::shared_mutex mutex_;
};

}  // namespace Dovrakel

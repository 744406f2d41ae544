/*
 * Lets a thread take a shared mutex again while it already holds it. Thread-local counts of reads
 * and writes decide whether a call reaches mutex_ or only changes a number. Every successful lock
 * therefore needs its matching unlock on the same thread.
 */
#include "language/ReentrantSharedMutex.h"

#include <stdexcept>
#include <vector>

namespace Dovrakel {

struct ReentrantSharedMutex::Holding {
    const ReentrantSharedMutex* mutex = nullptr;
    int reads = 0;
    int writes = 0;
};

ReentrantSharedMutex::Holding& ReentrantSharedMutex::HoldingOfThisThread()
{
    // What this thread holds, one entry per lock; a thread rarely holds more than one.
    static thread_local std::vector<Holding> entries;
    for (Holding& h : entries)
        if (h.mutex == this) return h;
    // A null mutex marks a slot released by Forget, with both counts already zero; reuse keeps the
    // vector from growing.
    for (Holding& h : entries)
        if (h.mutex == nullptr) {
            h.mutex = this;
            return h;
        }
    entries.push_back(Holding{this, 0, 0});
    return entries.back();
}

void ReentrantSharedMutex::Forget(Holding& holding)
{
    if (holding.reads == 0 && holding.writes == 0) holding.mutex = nullptr;
}

void ReentrantSharedMutex::lock()
{
    Holding& h = HoldingOfThisThread();
    if (h.writes > 0) {
        ++h.writes;
        return;
    }
    // Waiting here would deadlock on this thread's own shared hold.
    if (h.reads > 0) throw std::logic_error("A write lock cannot be taken while this thread holds a read lock");
    mutex_.lock();
    h.writes = 1;
}

void ReentrantSharedMutex::unlock()
{
    Holding& h = HoldingOfThisThread();
    if (--h.writes > 0) return;
    if (h.reads > 0) {
        // Reads taken inside the write outlive it: keep a read lock for them.
        mutex_.unlock();
        mutex_.lock_shared();
        return;
    }
    mutex_.unlock();
    Forget(h);
}

void ReentrantSharedMutex::lock_shared()
{
    Holding& h = HoldingOfThisThread();
    // Inside a write the read is only counted: lock, lock_shared, unlock leaves reads 1, writes 0.
    if (h.reads > 0 || h.writes > 0) {
        ++h.reads;
        return;
    }
    mutex_.lock_shared();
    h.reads = 1;
}

void ReentrantSharedMutex::unlock_shared()
{
    Holding& h = HoldingOfThisThread();
    // While a write remains, mutex_ is held exclusively, so unlock must release it.
    if (--h.reads > 0 || h.writes > 0) return;
    mutex_.unlock_shared();
    Forget(h);
}

}  // namespace Dovrakel

// An event that stays signalled until reset, with a bounded wait. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform
{

class ManualResetEvent
{
public:
    void Set();
    void Reset();
    bool IsSet() const;
    // True as soon as the event is signalled, false when timeout passed first.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    bool m_Signalled = false;
};

}  // namespace platform

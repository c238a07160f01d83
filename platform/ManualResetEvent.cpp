/*
 * A flag under a mutex with a condition variable: Set wakes every waiter and the flag stays true
 * until Reset.
 */
#include "platform/ManualResetEvent.h"

namespace platform
{

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Signalled = true;
    }
    m_Changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(m_Mutex);
    m_Signalled = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard lock(m_Mutex);
    return m_Signalled;
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_Mutex);
    // The predicate makes a wait that begins after Set return true at once.
    return m_Changed.wait_for(lock, timeout, [this] { return m_Signalled; });
}

}  // namespace platform

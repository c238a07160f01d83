// The millisecond tick count, injectable so that tests control time.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform
{

class TickClock
{
public:
    virtual ~TickClock() = default;
    // Milliseconds since an arbitrary start, wrapping at 2^32: compare ticks by unsigned difference.
    virtual std::uint32_t TickCount() const = 0;
};

// A clock that moves only when told to.
class ManualTickClock : public TickClock
{
public:
    explicit ManualTickClock(std::uint32_t start = 0) : m_Now(start) {}
    std::uint32_t TickCount() const override { return m_Now.load(); }
    void Advance(std::uint32_t milliseconds) { m_Now.fetch_add(milliseconds); }
    void Set(std::uint32_t now) { m_Now.store(now); }

private:
    std::atomic<std::uint32_t> m_Now;
};

// The clock in use (the steady system clock until one is set). The caller keeps it alive; nullptr restores the
// system clock.
void SetTickClock(const TickClock* clock);

}  // namespace platform

// The current tick of the clock in use.
std::uint32_t GetTickCount();

#include "platform/TickClock.h"

#include <chrono>

namespace platform
{
namespace
{

class SteadyTickClock : public TickClock
{
public:
    std::uint32_t TickCount() const override
    {
        auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
        // Truncated to 32 bits on purpose: tick counts wrap, and users compare them by unsigned difference.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
    }
};

const SteadyTickClock g_SteadyClock;
std::atomic<const TickClock*> g_Clock{&g_SteadyClock};

}  // namespace

void SetTickClock(const TickClock* clock)
{
    g_Clock.store(clock != nullptr ? clock : &g_SteadyClock);
}

}  // namespace platform

std::uint32_t GetTickCount()
{
    return platform::g_Clock.load()->TickCount();
}

#include "platform/DeviceTimeouts.h"

#include <mutex>

namespace platform
{
namespace
{

// One process-wide set of timeouts behind a mutex. Readers get a copy, so they never see a set
// that is only partly written.
std::mutex g_TimeoutsMutex;
DeviceTimeouts g_Timeouts;

}  // namespace

DeviceTimeouts GetDeviceTimeouts()
{
    std::lock_guard lock(g_TimeoutsMutex);
    return g_Timeouts;
}

void SetDeviceTimeouts(const DeviceTimeouts& timeouts)
{
    std::lock_guard lock(g_TimeoutsMutex);
    g_Timeouts = timeouts;
}

}  // namespace platform

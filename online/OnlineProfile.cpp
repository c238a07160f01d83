/*
 * Keeps the installed profile behind a mutex; each reader gets its own shared_ptr, so a replaced
 * profile lives on while still in use.
 */
#include "online/OnlineProfile.h"

#include <mutex>

namespace
{
std::mutex g_ProfileMutex;
std::shared_ptr<OnlineProfile> g_Profile;
}  // namespace

std::shared_ptr<OnlineProfile> GetOnlineProfile()
{
    std::lock_guard lock(g_ProfileMutex);
    return g_Profile;
}

void SetOnlineProfile(std::shared_ptr<OnlineProfile> profile)
{
    std::lock_guard lock(g_ProfileMutex);
    g_Profile = std::move(profile);
}

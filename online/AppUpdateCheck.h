// The check for a newer application: the start rule (at most once per start, outside maintenance mode, 20 hours
// after a check that found nothing newer), and the worker that reads the maker's versions manifest over https and
// either announces the newer version to the General page or records the time of the check. Every failure of the
// check is silent.
#pragma once

#include "online/OnlineProfile.h"
#include "online/VersionsManifest.h"
#include "platform/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

// Posted to the General page when the manifest names a newer version: wParam 0, lParam 0, payload AppUpdateAvailable.
constexpr std::uint32_t WM_APPUPDATEAVAILABLE = WM_APP + 4;

struct AppUpdateAvailable
{
    // The manifest's download link (UTF-8). Open it only when platform::IsHttpsUrl holds.
    std::string Link;
};

// A check is due this long after the start of the recorded hour.
constexpr std::int64_t UpdateCheckIntervalSeconds = 72000;

// The start rule without maintenance mode: due when the clock is behind the recorded hour (whole hours since 1970,
// Update/LastCheckTime) or at least 20 hours past it.
bool IsUpdateCheckDue(std::uint32_t lastCheckHours, std::int64_t nowSeconds);
// The start rule as the General page applies it: never in maintenance mode; otherwise by the profile and the clock.
bool IsAppUpdateCheckDue(bool maintenanceMode);

std::int64_t SecondsSince1970();

// The manifest's address: https://<site>/s/versions.txt.
std::string GetVersionsManifestUrl();

struct AppUpdateCheck
{
    platform::WindowHandle Page = platform::NoWindow;  // receives WM_APPUPDATEAVAILABLE
    VersionNumber OwnVersion = GetOwnProductVersion();
    std::shared_ptr<OnlineProfile> Profile = GetOnlineProfile();  // kept by the worker; null keeps nothing
    std::function<std::int64_t()> Now = SecondsSince1970;
};

enum class AppUpdateCheckResult
{
    Newer,     // the notice was posted; nothing written
    NotNewer,  // Update/LastCheckTime written
    Failed,    // nothing posted, nothing written
};

// The worker's procedure. A stop ends a running request at once (as a failure).
AppUpdateCheckResult CheckForAppUpdate(const AppUpdateCheck& check, std::stop_token stop = {});

// Runs the check on a worker thread that the program joins at exit (platform::JoinWorkerThreads, which stops its
// request first). The result reaches the page only as a posted message, which is dropped when the page is gone.
void StartAppUpdateCheck(AppUpdateCheck check);
void StartAppUpdateCheck(platform::WindowHandle page);

/*
 * Decides when an update check is due and runs it on a worker thread. RunCheck fetches the
 * versions manifest and compares its version with the program's own; it then either posts
 * WM_APPUPDATEAVAILABLE with the link or writes the check hour to the profile. CheckForAppUpdate
 * turns every exception into Failed, so a failed check writes nothing and is due again next time.
 */
#include "online/AppUpdateCheck.h"

#include "online/ProductionDatabase.h"
#include "online/ServiceConfig.h"
#include "platform/Http.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThreads.h"

#include <chrono>

bool IsUpdateCheckDue(std::uint32_t lastCheckHours, std::int64_t nowSeconds)
{
    // Computed in 64 bits, so any 32-bit hour count fits. Example: hour 100 is 360000 s; at 432000
    // s the elapsed time is 72000 and the check is due, while at 431999 it is not.
    std::int64_t elapsed = nowSeconds - std::int64_t(lastCheckHours) * 3600;
    return elapsed < 0 || elapsed >= UpdateCheckIntervalSeconds;
}

bool IsAppUpdateCheckDue(bool maintenanceMode)
{
    if (maintenanceMode)
        return false;
    std::shared_ptr<OnlineProfile> profile = GetOnlineProfile();
    // Without a profile the hour reads as 0, which the current clock is far past, so the check is
    // due.
    std::uint32_t hours = profile ? profile->GetProfileInt("Update", "LastCheckTime", 0) : 0;
    return IsUpdateCheckDue(hours, SecondsSince1970());
}

std::int64_t SecondsSince1970()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string GetVersionsManifestUrl()
{
    return std::string("https://") + OSTRELAN_UPDATE_SITE_HOST + "/s/versions.txt";
}

namespace
{

// Throws on every failure; the caller drops them all.
AppUpdateCheckResult RunCheck(const AppUpdateCheck& check, std::stop_token stop)
{
    // The stop token goes to the session, so that a stop ends the request and the check fails.
    CInternetSession session({}, std::move(stop));
    std::unique_ptr<CHttpFile> file = session.OpenURL(
        GetVersionsManifestUrl(),
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE | INTERNET_FLAG_TRANSFER_BINARY);
    CheckHttpStatus(*file);
    // The whole body: a manifest that arrives in several pieces is read completely.
    std::string text = file->ReadAll();
    file->Close();
    if (text.empty())
        return AppUpdateCheckResult::Failed;

    VersionsManifest manifest = ParseVersionsManifest(text);
    std::optional<VersionNumber> offered = ParseVersionText(manifest.Version);
    if (!offered)
        return AppUpdateCheckResult::Failed;

    // Nothing is written on this path, so the check is due again at the next start.
    if (IsNewerVersion(check.OwnVersion, *offered))
    {
        if (!manifest.Link)
            return AppUpdateCheckResult::Failed;
        // The JSON reader has refused any text that is not UTF-8, so the link converts as it is.
        AppUpdateAvailable available{*manifest.Link};
        platform::WindowMessage message;
        message.Message = WM_APPUPDATEAVAILABLE;
        message.Payload = std::move(available);
        platform::PostMessage(check.Page, std::move(message));
        return AppUpdateCheckResult::Newer;
    }

    // Hours are truncated, so the next check becomes due 20 hours after the start of this hour.
    if (check.Profile)
        check.Profile->WriteProfileInt("Update", "LastCheckTime", static_cast<int>(check.Now() / 3600));
    return AppUpdateCheckResult::NotNewer;
}

}  // namespace

AppUpdateCheckResult CheckForAppUpdate(const AppUpdateCheck& check, std::stop_token stop)
{
    try
    {
        return RunCheck(check, std::move(stop));
    }
    catch (...)
    {
        // Every failure is silent: transport, status, JSON, a missing path, a failed write.
        return AppUpdateCheckResult::Failed;
    }
}

void StartAppUpdateCheck(AppUpdateCheck check)
{
    // The lambda owns the moved check, including its profile reference, for the life of the
    // worker.
    platform::StartWorkerThread(
        [check = std::move(check)](std::stop_token stop) { CheckForAppUpdate(check, std::move(stop)); });
}

void StartAppUpdateCheck(platform::WindowHandle page)
{
    AppUpdateCheck check;
    check.Page = page;
    StartAppUpdateCheck(std::move(check));
}

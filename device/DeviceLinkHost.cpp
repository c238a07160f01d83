/*
 * Keeps the installed DeviceLinkHost in an atomic pointer that starts at a private do-nothing host
 * and falls back to it when nullptr is set, so GetDeviceLinkHost never yields null. Both post
 * functions build a WindowMessage and address it to whatever window the current host reports at
 * the moment of posting.
 */
#include "device/DeviceLinkHost.h"

#include "platform/MessageQueue.h"

#include <any>
#include <atomic>
#include <utility>

namespace
{

class NoHost final : public DeviceLinkHost
{
public:
    platform::WindowHandle MainSheetWindow() const override { return platform::NoWindow; }
    bool AreAllFeaturesVisible() const override { return false; }
    bool UpdateAllFirmware() const override { return false; }
    void ClearUpdateAllFirmware() override {}
    bool ConfirmWarning(const std::string&, const std::string&) override { return false; }
};

NoHost g_NoHost;
std::atomic<DeviceLinkHost*> g_Host{&g_NoHost};

void PostToMainSheet(std::uint32_t message, std::any payload)
{
    platform::WindowMessage posted;
    posted.Message = message;
    posted.Payload = std::move(payload);
    platform::PostMessage(GetDeviceLinkHost().MainSheetWindow(), std::move(posted));
}

}  // namespace

DeviceLinkHost& GetDeviceLinkHost()
{
    return *g_Host.load();
}

void SetDeviceLinkHost(DeviceLinkHost* host)
{
    g_Host.store(host != nullptr ? host : &g_NoHost);
}

void PostDeviceStateChanged(const std::string& errorText)
{
    // An empty text travels as an empty std::any, so a receiver can tell a plain state change by
    // has_value() being false.
    PostToMainSheet(WM_DEVICESTATECHANGED, errorText.empty() ? std::any() : std::any(errorText));
}

void PostCloseMainSheet()
{
    PostToMainSheet(WM_CLOSE, {});
}

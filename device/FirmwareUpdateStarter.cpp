#include "device/FirmwareUpdateStarter.h"

#include "device/Crypto.h"

#include <atomic>

namespace
{

class NoStarter final : public FirmwareUpdateStarter
{
public:
    void StartCoreFirmwareUpdate() override { throw g_InternalError; }
    void StartBluetoothFirmwareUpdate() override { throw g_InternalError; }
    void StartHubFirmwareUpdate() override { throw g_InternalError; }
};

NoStarter g_NoStarter;
std::atomic<FirmwareUpdateStarter*> g_Starter{&g_NoStarter};

}  // namespace

FirmwareUpdateStarter& GetFirmwareUpdateStarter()
{
    return *g_Starter.load();
}

void SetFirmwareUpdateStarter(FirmwareUpdateStarter* starter)
{
    g_Starter.store(starter != nullptr ? starter : &g_NoStarter);
}

#include "device/FirmwareUpdateStarter.h"

#include "device/firmware/FirmwareUpdate.h"

#include <atomic>

namespace
{

// Null: the starters of the firmware update itself.
std::atomic<FirmwareUpdateStarter*> g_Starter{nullptr};

}  // namespace

FirmwareUpdateStarter& GetFirmwareUpdateStarter()
{
    FirmwareUpdateStarter* starter = g_Starter.load();
    return starter != nullptr ? *starter : BuiltInFirmwareUpdateStarter();
}

void SetFirmwareUpdateStarter(FirmwareUpdateStarter* starter)
{
    g_Starter.store(starter);
}

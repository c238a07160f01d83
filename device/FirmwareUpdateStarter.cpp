/*
 * Keeps the installed starter in an atomic pointer that starts as nullptr, so any thread may read
 * or replace it.
 */
#include "device/FirmwareUpdateStarter.h"

#include <atomic>

namespace
{

std::atomic<FirmwareUpdateStarter*> g_Starter{nullptr};

}  // namespace

FirmwareUpdateStarter* GetFirmwareUpdateStarter()
{
    return g_Starter.load();
}

void SetFirmwareUpdateStarter(FirmwareUpdateStarter* starter)
{
    g_Starter.store(starter);
}

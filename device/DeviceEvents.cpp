#include "device/DeviceEvents.h"

#include "device/DeviceLinkHost.h"
#include "device/DeviceState.h"
#include "device/DeviceStateReset.h"
#include "device/LiveData.h"
#include "device/LoaderArrivalEvent.h"
#include "device/ReadDevice.h"

#include <exception>
#include <mutex>

ConnectionState HandleDeviceChange(std::uintptr_t event, const platform::DeviceInterfaceNotification& record)
{
    const ConnectionState state = MatchInterfaceName(record.InterfaceName);
    if (state == ConnectionState::NotConnected)
        return state;

    {
        // No handle that closes later may restart the stream on a device that came or went.
        std::lock_guard lock(g_DeviceLock);
        g_SavedLiveParams.Mode = LiveMode::Off;
    }
    if (state == ConnectionState::Loader)
        g_LoaderArrived.Signal();
    CloseLiveData();

    if (event == DBT_DEVICEARRIVAL)
    {
        if (g_UpdateKind.load() == UpdateKind::None)
        {
            try
            {
                ReadDevice();
            }
            catch (const std::exception&)
            {
                // The read reports its own failures to the main sheet.
            }
        }
    }
    else if (event == DBT_DEVICEREMOVECOMPLETE)
    {
        ResetDeviceState();
        PostDeviceStateChanged();
    }
    return state;
}

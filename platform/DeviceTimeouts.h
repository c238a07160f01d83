// How long device waits last. The defaults are the program's values; tests shrink them.
#pragma once

#include <chrono>

namespace platform
{

struct DeviceTimeouts
{
    // A synchronous read of an expected input report (an acknowledgement or a reply), firmware transfers included.
    std::chrono::milliseconds SyncRead{5000};
    // The device's return in its loader after it was told to enter it.
    std::chrono::milliseconds LoaderArrival{40000};
    // The repeating wait of the live-data stream.
    std::chrono::milliseconds LiveWait{2500};
    // The interval after which the live mode is sent again.
    std::chrono::milliseconds KeepAlive{2500};
    // Reading the device runs on the UI thread, retries included: one expected reply waits at most DeviceReadReply,
    // and all of the read's waits together at most DeviceReadTotal, so that a device that never answers gives its
    // error within five seconds and one lost reply still leaves time for the next attempt.
    std::chrono::milliseconds DeviceReadReply{1000};
    std::chrono::milliseconds DeviceReadTotal{4000};
};

// Safe from any thread.
DeviceTimeouts GetDeviceTimeouts();
void SetDeviceTimeouts(const DeviceTimeouts& timeouts);

}  // namespace platform

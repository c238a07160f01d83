// The stop the program asks of a firmware update's worker when it exits. The stop lives in the worker's stop token,
// so that a wait or a report that comes after it still sees it: every wait checks it as it begins, and nothing that
// changes the device's mode goes out once it has come.
#pragma once

#include <stdexcept>
#include <stop_token>

// Ends the update's attempt where the stop was seen.
class FirmwareUpdateStopped : public std::runtime_error
{
public:
    FirmwareUpdateStopped() : std::runtime_error("The firmware update was stopped.") {}
};

inline void ThrowIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw FirmwareUpdateStopped();
}

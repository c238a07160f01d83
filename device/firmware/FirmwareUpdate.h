// Starting a firmware update and running it on its worker thread: the core firmware of the connected device, the
// firmware of the hub behind a joystick, and the firmware of the Bluetooth module. While an update runs,
// g_UpdateKind names it, g_UpdateName and g_UpdateProgress describe it for the General page, and other device
// operations are refused; its end is posted to the main sheet as WM_FIRMWAREUPDATED.
#pragma once

#include "device/DeviceState.h"
#include "device/firmware/FirmwareUpdateContext.h"
#include "platform/WindowMessage.h"

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>

// Posted once per update to the main sheet when the update has ended: WParam 1 after a core update, else 0; the
// payload is the error text (a std::string) when the update failed, else empty.
constexpr std::uint32_t WM_FIRMWAREUPDATED = WM_APP + 3;

// Attempts per update, one right after the other; each starts again from opening the device and the image's start.
constexpr int FirmwareUpdateAttempts = 3;

using FirmwareUpdateRoutine = void (*)(std::istream& image, const FirmwareUpdateContext& context);

// Handed to the worker, which releases the image when the update has ended.
struct FirmwareJob
{
    FirmwareUpdateRoutine Routine = nullptr;
    std::unique_ptr<std::istream> Image;
    FirmwareUpdateContext Context;
};

// The core firmware of the connected device from the built-in image for its type. Throws before anything changes
// when no device is known or this build does not carry the image.
void StartCoreFirmwareUpdate();

// A core update (kind Core) or an update of the hub behind a joystick (kind Hub) from the image, which the update
// takes over: marks the update as running, takes the update-start snapshots, tells the main sheet
// (WM_DEVICESTATECHANGED) and starts the worker. A Pelvoro 4's core firmware is an MCUboot image, any other a
// firmware container.
void StartFirmwareUpdate(UpdateKind kind, std::unique_ptr<std::istream> image);

// The same for the Bluetooth module, from the image (the built-in one or a file).
void StartBluetoothFirmwareUpdate(std::unique_ptr<std::istream> image);

// Whether an update's worker is at work: from the start of the update until it has posted its end. Unlike g_UpdateKind
// this also holds while a container's final report goes out and between two attempts.
bool IsFirmwareUpdateRunning();

// The longest a running update goes on once it is told to stop: it stops between two reports, so at most the reply
// it is waiting for (a wait for the loader ends at once).
std::chrono::milliseconds FirmwareUpdateStopBound();

// The worker's procedure: the job's routine in up to FirmwareUpdateAttempts attempts (fewer when the program asks
// the update to stop, or a device read has started another update between two attempts), g_UpdateKind cleared
// unless that other update holds it, the Bluetooth module reset after a module update from a version that
// needs it (unless the update was told to stop), and WM_FIRMWAREUPDATED posted.
void FirmwareUpdateThread(FirmwareJob& job);

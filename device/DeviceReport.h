// The one report layout that every exchange with the device uses, and its command codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The command code in byte 1 of a report. Unscoped so that the codes read as the protocol names them.
enum DeviceCommand : uint8_t
{
    CmdInfo = 1,
    CmdSettings = 2,
    CmdVelocityCurve1 = 3,
    CmdVelocityCurve2 = 4,
    CmdActionTable = 5,
    CmdActionData = 6,
    CmdLiveData = 7,
    CmdImageStart = 8,
    CmdSectionStart = 9,
    CmdImageData = 10,
    CmdImageEnd = 11,
    CmdSerialize = 12,
    CmdAck = 13,
    CmdReadInfo = 16,
    CmdLiveMode = 17,
    CmdEnterLoader = 18,
    CmdResetBluetooth = 19,
    CmdCalibrateRange = 21,
    CmdLedTestStart = 22,
    CmdLedTestPrevious = 23,
    CmdLedTestNext = 24,
    CmdLedTestStop = 25,
    CmdTestCan = 26,
    CmdEnableBluetoothProgramming = 27,
    CmdMessage = 28,
    CmdBluetoothImageStart = 30,
    CmdBluetoothImageEnd = 31,
    CmdHubImageStart = 32,
    CmdQueryBluetoothLoader = 33,
    CmdBluetoothLoaderInfo = 34,
    CmdBluetoothHelperStart = 35,
    CmdPairedHost = 36,
    CmdUnpairHost = 37,
    CmdResetSettings = 38,
    CmdInstallImage = 39,
    CmdOfferImage = 44,
    CmdConfirmImage = 45,
    CmdActivateImage = 46,
    CmdUnpairAllHosts = 47,
};

// Payload byte 0 of a CmdAck report; any other non-zero value is the device's error number.
enum class AckStatus : uint8_t
{
    Ok = 0,
    ImageRunning = 18,  // image offer only: the offered image is programmed and running
    ImageStored = 19,   // image offer only: the offered image is stored but not running
};

// Feature reports, output reports and (shortened) input reports all share this layout.
struct DeviceReport
{
    static constexpr std::size_t Size = 256;
    static constexpr std::size_t MaxPayload = 252;
    static constexpr std::size_t ApplicationInputSize = 253;  // input report while the device runs its application
    static constexpr std::size_t LoaderInputSize = 12;        // input report while the device sits in its loader

    uint8_t ReportId;
    uint8_t Command;
    uint8_t Index;   // chunk number or running counter of a multi-report transfer, else 0
    uint8_t Length;  // number of meaningful payload bytes; every byte after them is 0
    uint8_t Payload[MaxPayload];

    std::span<uint8_t, Size> Bytes() { return std::span<uint8_t, Size>(reinterpret_cast<uint8_t*>(this), Size); }
    std::span<const uint8_t, Size> Bytes() const
    {
        return std::span<const uint8_t, Size>(reinterpret_cast<const uint8_t*>(this), Size);
    }
};
static_assert(sizeof(DeviceReport) == DeviceReport::Size, "a device report is exactly 256 bytes");

// Builds a report: all 256 bytes cleared, the header set and the payload copied; Length is the payload size.
// A payload longer than 252 bytes is a programming error and throws std::length_error.
DeviceReport MakeDeviceReport(DeviceCommand command, uint8_t index = 0, std::span<const uint8_t> payload = {});

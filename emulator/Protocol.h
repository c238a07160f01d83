// The device's side of the wire protocol, written down independently of the application's device link so that a
// wrong code or offset on either side shows up in the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace emulator
{

// A report as the device receives it (feature and output reports) or answers a feature read: always 256 bytes.
using Report = std::array<std::uint8_t, 256>;

// The host's calls the device sees, as they appear in the transfer log.
enum class Transfer : std::uint8_t
{
    SetFeature,
    GetFeature,
    SetOutputReport,
    Read,  // the host took an input report
};

// How the device shows itself to the system.
enum class Form : std::uint8_t
{
    Absent,       // not listed; every call on an old connection fails as not connected
    Application,  // several top-level collections, "&Col01" first
    Loader,       // one collection, 12-byte input reports, output reports only
    Joystick,     // one collection; refuses output and feature reports
};

// The family's products; the value is the USB product id.
enum class DeviceModel : std::uint16_t
{
    PV3 = 1,
    ZTC = 2,
    PV4 = 3,
    YV4 = 4,
};

namespace wire
{
constexpr std::uint8_t ReportId = 1;
constexpr std::size_t ReportSize = 256;
constexpr std::size_t ApplicationInputSize = 253;
constexpr std::size_t LoaderInputSize = 12;
constexpr std::size_t PayloadAt = 4;
constexpr std::size_t LiveReportLength = 20;
}  // namespace wire

// Command codes the emulated device understands.
namespace command
{
constexpr std::uint8_t Info = 1;
constexpr std::uint8_t Settings = 2;
constexpr std::uint8_t VelocityCurve1 = 3;
constexpr std::uint8_t VelocityCurve2 = 4;
constexpr std::uint8_t ActionTable = 5;
constexpr std::uint8_t ActionData = 6;
constexpr std::uint8_t LiveData = 7;
constexpr std::uint8_t Serialize = 12;
constexpr std::uint8_t Ack = 13;
constexpr std::uint8_t ReadInfo = 16;
constexpr std::uint8_t LiveMode = 17;
constexpr std::uint8_t EnterLoader = 18;
constexpr std::uint8_t ResetBluetooth = 19;
constexpr std::uint8_t CalibrateRange = 21;
constexpr std::uint8_t LedTestStart = 22;
constexpr std::uint8_t LedTestPrevious = 23;
constexpr std::uint8_t LedTestNext = 24;
constexpr std::uint8_t LedTestStop = 25;
constexpr std::uint8_t TestCan = 26;
constexpr std::uint8_t EnableBluetoothProgramming = 27;
constexpr std::uint8_t Message = 28;
constexpr std::uint8_t PairedHost = 36;
constexpr std::uint8_t UnpairHost = 37;
constexpr std::uint8_t ResetSettings = 38;
constexpr std::uint8_t ConfirmImage = 45;
constexpr std::uint8_t UnpairAllHosts = 47;
}  // namespace command

// Acknowledgement statuses the emulated device answers with.
namespace status
{
constexpr std::uint8_t Ok = 0;
constexpr std::uint8_t BadRequest = 1;  // a request whose index or length the device cannot take
constexpr std::uint8_t NoRoom = 2;      // more action data than the device has room for
}  // namespace status

// The content of one live report.
struct LiveFields
{
    std::uint8_t Target = 0;
    std::uint8_t Mode = 0;
    std::uint16_t Gesture = 0;
    std::int8_t StickX = 0;
    std::int8_t StickY = 0;
    std::int8_t Pressure = 0;
    std::uint64_t Leds = 0;  // 48 bits, bit n in byte n / 8
    std::uint32_t Problems = 0;
    std::uint8_t InfoChanged = 0;
};

// An input report of `size` bytes: report id, command, index, length byte and payload, zero after the payload.
std::vector<std::uint8_t> MakeInputReport(std::uint8_t command, std::uint8_t index, std::uint8_t length,
                                          std::span<const std::uint8_t> payload, std::size_t size);
// A live report of the running application (253 bytes); length is its Length byte.
std::vector<std::uint8_t> MakeLiveReport(const LiveFields& fields, std::uint8_t length = wire::LiveReportLength);
// A paired-host record (253 bytes): the slot, then the name; an empty name frees the slot (Length 1).
std::vector<std::uint8_t> MakePairedHostRecord(std::uint8_t slot, std::string_view name);

}  // namespace emulator

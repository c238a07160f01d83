// A live report as the device sends it while a live mode is set: a 256-byte report whose payload carries the stick,
// pressure, LEDs, target, mode, gesture and problems of this moment. Multi-byte fields are little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Bits of LiveReport::Problems.
namespace LiveProblem
{
constexpr uint32_t UsbDisconnected = 0x01;
constexpr uint32_t BluetoothDisconnected = 0x02;
constexpr uint32_t HubDisconnected = 0x04;
constexpr uint32_t HubUsbDisconnected = 0x08;
constexpr uint32_t HubBluetoothDisconnected = 0x10;
constexpr uint32_t ContactDistributor = 0x20;
}

#pragma pack(push, 1)
struct LiveReport
{
    uint8_t ReportId;
    uint8_t Command;  // CmdLiveData; 0 in the end-of-live-data marker
    uint8_t Index;
    uint8_t Length;  // 20
    uint8_t Target;  // ActionTarget now selected on the device; 0 = none
    uint8_t Mode;    // DeviceMode now active
    uint16_t Reserved;
    uint16_t Gesture;  // GestureInfo::Slot of the gesture last recognised
    int8_t StickX;     // -127..127
    int8_t StickY;     // -127..127, positive drawn downwards
    int8_t Pressure;   // positive = puff, negative = sip
    // Bit n is bit n mod 8 of Leds[n / 8]. Four LEDs of three bits each (green, red, blue from the lowest) start at
    // bits 0, 32, 35 and 38; bit 46 is InhibitMotion.
    uint8_t Leds[6];
    uint32_t Problems;    // LiveProblem bits; 0 = no problem
    uint8_t InfoChanged;  // 1 = the identity block changed
    uint8_t Rest[232];

    static constexpr int LedBitCount = 48;

    bool LedBit(int bit) const { return bit >= 0 && bit < LedBitCount && (Leds[bit / 8] >> (bit % 8) & 1) != 0; }
    bool InhibitMotion() const { return LedBit(46); }
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "live reports are read in place, little-endian");
static_assert(sizeof(LiveReport) == 256, "a live report is held as a full 256-byte report");
static_assert(offsetof(LiveReport, Target) == 4);
static_assert(offsetof(LiveReport, Gesture) == 8);
static_assert(offsetof(LiveReport, StickX) == 10);
static_assert(offsetof(LiveReport, Leds) == 13);
static_assert(offsetof(LiveReport, Problems) == 19);
static_assert(offsetof(LiveReport, InfoChanged) == 23);

// Fixtures shared by the suites: every case runs in one process, so the program's globals are saved and restored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Puts every device-state global back to its start-up value: the device type, flags, serial numbers and identity
// blocks, the firmware-update state, the configuration name and change counter, the paired hosts, g_Settings (the
// defaults of no device), the live-data parameters and queue, and the automatic-update history. The one place that
// knows them all; a global added to the device link is added here.
void ResetDeviceGlobals();

// Starts every case from the program's start-up state (ResetDeviceGlobals) and leaves that state behind.
class GlobalStateTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// Bytes as upper-case hex pairs separated by blanks ("00 BC 02"), for comparing binary blocks readably.
std::string HexBytes(std::span<const uint8_t> bytes);

// A parameterised case's name from a text: letters and digits kept, every run of other characters one "_", at most
// 64 characters.
std::string TestNameOf(std::string_view text);

// "PV3", "ZTC", "PV4", "YV4", "None" for 0, and the number for any other type: for naming cases.
std::string DeviceTypeName(int type);

// The text of the std::exception the call throws, or "(nothing thrown)".
std::string ErrorOf(const std::function<void()>& call);

// Fixtures shared by the suites: every case runs in one process, so the program's globals are saved and restored.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Saves the device-state globals and g_Settings before each case and restores them after.
class GlobalStateTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    struct Saved;
    std::shared_ptr<Saved> m_Saved;
};

// Bytes as upper-case hex pairs separated by blanks ("00 BC 02"), for comparing binary blocks readably.
std::string HexBytes(std::span<const uint8_t> bytes);

// The text of the std::exception the call throws, or "(nothing thrown)".
std::string ErrorOf(const std::function<void()>& call);

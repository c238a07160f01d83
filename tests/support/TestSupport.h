// Fixtures shared by the suites: every case runs in one process, so the program's globals are saved and restored.
#pragma once

#include <gtest/gtest.h>

#include <memory>

// Saves the device-state globals (and the settings record once it exists) before each case and restores them after.
class GlobalStateTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

private:
    struct Saved;
    std::shared_ptr<Saved> m_Saved;
};

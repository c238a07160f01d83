// The device link over the Linux HID backend, whose nodes a FUSE file system serves from emulated devices: every
// transfer goes through the kernel's open, ioctl, poll and read. Cases are skipped, saying why, where FUSE cannot
// be mounted.
#pragma once

#include "platform/HidrawConnection.h"
#include "platform/LinuxHidBackend.h"
#include "tests/device/firmware/FirmwareUpdateFixture.h"
#include "tests/hidfuse/HidrawFuse.h"

#include <memory>
#include <string>

class HidrawFuseTest : public FirmwareUpdateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A device of the family, added to the emulated system and served as a hidraw node.
    std::shared_ptr<emulator::EmulatedDevice> Plug(emulator::DeviceModel model,
                                                   emulator::Form form = emulator::Form::Application);
    std::shared_ptr<emulator::EmulatedDevice> Plug(const IdentityBuilder& identity,
                                                   emulator::Form form = emulator::Form::Application);

    // The first interface the Linux backend lists for the device's family, opened directly.
    std::unique_ptr<platform::HidConnection> OpenFirstInterface();

    std::unique_ptr<hidfuse::HidrawFuse> m_Fuse;
    platform::LinuxHidBackend m_Linux;
};

// The sheet run against an emulated joystick whose settings the case sets up, for the tests of the pages that edit
// the settings block.
#pragma once

#include "emulator/EmulatedDevice.h"
#include "model/DeviceSettings.h"
#include "tests/app/support/SheetFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace pagetest
{

class JoystickSheetTest : public apptest::SheetTest
{
protected:
    using Change = std::function<void(DeviceSettings&)>;

    // A joystick whose settings are its model's defaults, changed as given, and no action data.
    std::shared_ptr<emulator::EmulatedDevice> AddJoystick(emulator::DeviceModel model = emulator::DeviceModel::PV3,
                                                          const Change& change = {})
    {
        auto device = AddDevice(model);
        DeviceSettings settings;
        std::memcpy(settings.Block().data(), g_SettingsDefaults[model == emulator::DeviceModel::PV4 ? 1 : 0],
                    DeviceSettings::BlockSize);
        if (change)
            change(settings);
        emulator::SettingsStore store = device->GetSettings();
        std::copy(settings.Block().begin(), settings.Block().end(), store.Block.begin());
        store.SetDataLength(0);
        store.Data.clear();
        device->SetSettings(store);
        return device;
    }

    // A model-3 joystick with its defaults, changed as given.
    std::shared_ptr<emulator::EmulatedDevice> AddJoystick(const Change& change)
    {
        return AddJoystick(emulator::DeviceModel::PV3, change);
    }

    // The settings block the device holds now.
    static DeviceSettings DeviceBlock(emulator::EmulatedDevice& device)
    {
        DeviceSettings settings;
        const emulator::SettingsStore store = device.GetSettings();
        std::copy(store.Block.begin(), store.Block.end(), settings.Block().begin());
        return settings;
    }
};

}  // namespace pagetest

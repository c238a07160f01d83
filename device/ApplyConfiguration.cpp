#include "device/ApplyConfiguration.h"

#include "device/ActionEncoding.h"
#include "device/DeviceState.h"
#include "device/WriteSettings.h"
#include "model/Configurations.h"
#include "model/DeviceSettings.h"

#include <cstring>
#include <string>

namespace
{

// A configuration code of up to four characters, zero after its first NUL.
using ConfigurationCode = char[4];

void CopyConfigurationCode(const ConfigurationCode& from, ConfigurationCode& to)
{
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, strnlen(from, sizeof from));
}

}  // namespace

void ApplyConfiguration(const std::filesystem::path& path, int groups)
{
    const bool allGroups = groups == SettingsGroup::All;
    // Put back when the new settings cannot even be encoded: then nothing has reached the device.
    const DeviceSettings settingsBefore = g_Settings;
    const std::string nameBefore = g_ConfigurationName;
    // The code belongs to the device, not to any group: whatever the file or an initialiser holds, it is kept.
    ConfigurationCode savedCode;
    CopyConfigurationCode(g_Settings.ConfigurationCode, savedCode);

    std::string newName;
    if (path.empty())
    {
        g_Settings.ResetToDefaults(groups);
        newName = HomeConfigurationName;
        if (allGroups)
        {
            if (const Configuration* configuration = FindConfiguration(g_Settings.ConfigurationCode))
            {
                configuration->Initialize(g_Settings);
                newName = configuration->Name;
            }
        }
    }
    else
    {
        newName = path.stem().string();
        g_Settings.Load(path, groups);
    }

    if (allGroups)
    {
        g_ConfigurationName = newName;
        g_Settings.Flags &= static_cast<uint8_t>(~SettingsFlag::Customized);
    }
    else
    {
        MarkConfigurationCustomized();
    }

    CopyConfigurationCode(savedCode, g_Settings.ConfigurationCode);
    DeviceActionBlocks actions;
    try
    {
        actions = EncodeDeviceActions(g_Settings, g_ConfigurationName);
    }
    catch (...)
    {
        g_Settings = settingsBefore;
        g_ConfigurationName = nameBefore;
        throw;
    }

    ++g_SettingsChangeCount;
    const bool resetFirst = path.empty() && allGroups;
    try
    {
        SendSettingsToDevice(actions, resetFirst);
    }
    catch (const SettingsWriteError& e)
    {
        throw ConfigurationWriteError(e, resetFirst);
    }
}

void MarkConfigurationCustomized()
{
    if (g_ConfigurationName == HomeConfigurationName)
    {
        g_ConfigurationName.clear();
        g_Settings.Flags &= static_cast<uint8_t>(~SettingsFlag::Customized);
    }
    else
    {
        g_Settings.Flags |= SettingsFlag::Customized;
    }
}

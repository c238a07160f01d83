// The built-in configurations: the settings a device is reset to for the installation it was made
// for, chosen by the configuration code the device carries.
#pragma once

#include <cstdint>

struct DeviceSettings;

struct Configuration
{
    const char* Code;  // 1..4 ASCII characters
    const char* Name;  // shown as the configuration name once applied
    // Changes a record that was just reset to the model defaults.
    void (*Initialize)(DeviceSettings& settings);
};

// Search order; ends with a row whose fields are all null. The table is constant-initialised.
extern const Configuration g_Configurations[19 + 1];

struct ConfigurationLetter
{
    uint32_t Letter;   // one ASCII character: the first character of a configuration code
    const char* Name;  // the owner of the codes that begin with Letter
};

// Search order; ends with a row whose letter is 0 and whose name is null.
extern const ConfigurationLetter g_ConfigurationLetters[5 + 1];

// The first row whose code equals `code` (compared as up to 4 characters, ending at the first NUL of
// either side), or nullptr. `code` is laid out as DeviceSettings::ConfigurationCode.
const Configuration* FindConfiguration(const char (&code)[4]);

// The first row whose letter is the code's first character, or nullptr (also for an empty code).
const ConfigurationLetter* FindConfigurationOwner(const char (&code)[4]);

// Building blocks of several initialisers.
void AddBedControlActions(DeviceSettings& settings);
void AddTVRemoteActions(DeviceSettings& settings);

// The initialisers of g_Configurations.
void ConfigureJoystick(DeviceSettings& settings);
void ConfigureDrellowAACStandard(DeviceSettings& settings);
void ConfigureKSVPortableUSB(DeviceSettings& settings);
void ConfigureKSVPortableBluetooth(DeviceSettings& settings);
void ConfigureKSVPortableTVLG(DeviceSettings& settings);
void ConfigureKSVBedUSB(DeviceSettings& settings);
void ConfigureKSVBedUSBAux(DeviceSettings& settings);
void ConfigureKSVBedBluetooth(DeviceSettings& settings);
void ConfigureKSVBedTVLG(DeviceSettings& settings);
void ConfigureKSVPortableSimpleLG(DeviceSettings& settings);
void ConfigureNorvanterPortableBT(DeviceSettings& settings);
void ConfigureNorvanterBedUSB(DeviceSettings& settings);
void ConfigureNorvanterBedBT(DeviceSettings& settings);
void ConfigureTest(DeviceSettings& settings);

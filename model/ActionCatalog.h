// The vocabulary of single device actions: constant tables of catalogue rows, the output targets that
// follow the paired Bluetooth hosts, and the lookups by code and by name that turn action texts into
// device actions and back.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// The kind of a catalogue row, of a device action-table entry and of an action element.
// Catalogue rows have kinds 1 to 4 and 6; 7 to 10 never stand in the catalogue; 5 is not used.
enum class ActionKind : uint8_t
{
    None = 0,
    Consumer = 1,  // HID consumer control, page 0x0C
    Keyboard = 2,  // HID keyboard, page 0x07
    Mouse = 3,     // mouse button (page 0x09) or wheel (page 0x01)
    Joystick = 4,  // joystick button (page 0x09) or simulation control (page 0x02)
    Device = 6,    // device function; the usage page is a DeviceActionPage
    Sequence = 7,  // several actions in order (device action data only)
    Text = 8,      // a run of text typed by the device
    Infrared = 9,  // a remote-control signal
    Serial = 10,   // a signal of the infrared form, named "Serial" in texts
};

// The usage page of ActionKind::Device rows.
enum class DeviceActionPage : uint8_t
{
    Target = 1,    // select an output target
    Mode = 2,      // select a device mode
    External = 3,  // external and device-control functions
};

// Output target ids: the usage of Device/Target rows and the value of DeviceSettings::DefaultTarget; 0 is none.
enum class ActionTarget : uint8_t
{
    None = 0,
    Bluetooth1 = 1,
    Bluetooth2 = 2,
    Bluetooth3 = 3,
    Bluetooth4 = 4,
    Bluetooth5 = 5,
    Bluetooth6 = 6,
    Bluetooth7 = 7,
    Bluetooth8 = 8,
    BluetoothAux = 51,
    USB = 101,
    USBAux = 102,
    TV = 151,
};

// Device modes: the usage of Device/Mode rows and the value of DeviceSettings::DefaultMode; 0 is none, 4 is unused.
enum class DeviceMode : uint8_t
{
    None = 0,
    Mouse1 = 1,
    Mouse2 = 2,
    Joystick = 3,
    Scroll = 5,
};

// Bits of ActionInfo::Platforms; a row whose mask is 0 suits every platform.
namespace ActionPlatform
{
constexpr uint32_t Windows = 0x01;
constexpr uint32_t Mac = 0x02;
constexpr uint32_t Linux = 0x04;
constexpr uint32_t Android = 0x10;
constexpr uint32_t All = 0xFFFFFFFF;  // the filter that shows every row
}

// One catalogue row. Tables end with a row whose Usage is 0.
struct ActionInfo
{
    ActionKind Kind;
    uint8_t UsagePage;  // HID usage page; a DeviceActionPage for ActionKind::Device rows
    uint16_t Usage;
    const char* Name;   // UTF-8; the token written between brackets in action texts
    uint32_t Platforms; // ActionPlatform bits; 0 is every platform
};

// The 32-bit code that identifies a row: Kind << 24 | UsagePage << 16 | Usage.
constexpr uint32_t MakeActionCode(ActionKind kind, uint8_t page, uint16_t usage)
{
    return uint32_t(kind) << 24 | uint32_t(page) << 16 | usage;
}

constexpr uint32_t GetActionCode(const ActionInfo& row)
{
    return MakeActionCode(row.Kind, row.UsagePage, row.Usage);
}

// A platform filter shows a row whose mask is 0 or shares a bit with the filter.
constexpr bool IsActionOnPlatforms(const ActionInfo& row, uint32_t filter)
{
    return row.Platforms == 0 || (row.Platforms & filter) != 0;
}

// The constant tables, each ending with an all-zero row; the sizes count that row.
extern const ActionInfo g_ModeActions[4 + 1];
extern const ActionInfo g_MouseActions[6 + 1];
extern const ActionInfo g_ExternalActions[11 + 1];
extern const ActionInfo g_JoystickActions[48 + 1];
extern const ActionInfo g_KeyboardActions[115 + 1];
extern const ActionInfo g_ControlActions[95 + 1];

// Built by RebuildActionCatalog and used on the UI thread only. Pointers into g_ActionTargets and
// g_BluetoothTargetNames are valid until the next rebuild.
extern std::unordered_map<uint32_t, const ActionInfo*> g_ActionsByCode;
extern std::unordered_map<std::string, const ActionInfo*> g_ActionsByName;
extern std::vector<ActionInfo> g_ActionTargets;         // USB, USB Aux, Bluetooth 1..n, Bluetooth Aux, TV, end row
extern std::list<std::string> g_BluetoothTargetNames;  // a list, so names stay in place while more are added

// Enters every row up to the first whose Usage is 0 into both maps; a later row replaces an earlier one.
void RegisterActionTable(const ActionInfo* table);

// Rebuilds the target rows from the paired hosts, then both maps.
void RebuildActionCatalog();

// The row's name for a code, or "" when no row has it. Bluetooth 1 to 8 are named without the maps,
// with the paired host's name appended when one is known.
std::string GetActionName(uint32_t kind, uint32_t page, uint32_t usage);

// Appends " (host name)" to name for a Bluetooth 1 to 8 target whose slot has a paired host with a name.
void AppendPairedHostName(uint32_t kind, uint32_t page, uint32_t usage, std::string& name);

// The action as a text token ("[Keyboard Enter]"), or "" when no row has the code. Bluetooth targets
// always carry their plain names, so that the token reads back whatever hosts are paired.
std::string FormatAction(uint32_t kind, uint32_t page, uint32_t usage);

// The row that a token body names: a catalogue name, or "Bluetooth 1" to "Bluetooth 8" even when the
// current targets do not offer that row (it was configured while more hosts were paired). Null otherwise.
const ActionInfo* FindActionByName(const std::string& name);

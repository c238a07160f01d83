/*
 * Defines the actions a control can be given, grouped into device-mode, target, mouse, keyboard,
 * joystick, consumer-control and external tables, and indexes them by packed code and by name.
 * RebuildActionCatalog empties both maps, rebuilds the target rows from g_PairedHosts, then
 * registers every table, so the maps point only into the static tables and the current target
 * rows. Each table ends in a {} row, whose zero usage stops registration. GetActionName adds a
 * paired host's name to Bluetooth targets, while FormatAction and FindActionByName work with plain
 * names.
 */
#include "model/ActionCatalog.h"

#include "device/DeviceState.h"

#include <iterator>
#include <mutex>

namespace
{
// These are short platform flags for each row's last field, which ORs them together; rows that set
// no flag carry 0.
constexpr uint32_t W = ActionPlatform::Windows;
constexpr uint32_t M = ActionPlatform::Mac;
constexpr uint32_t L = ActionPlatform::Linux;
constexpr uint32_t A = ActionPlatform::Android;

// The device action pages as bytes, the form in which the rows' page field and the Bluetooth check
// compare them.
constexpr uint8_t TargetPage = uint8_t(DeviceActionPage::Target);
constexpr uint8_t ModePage = uint8_t(DeviceActionPage::Mode);
constexpr uint8_t ExternalPage = uint8_t(DeviceActionPage::External);

// The catalogue offers at most four Bluetooth targets; GetActionName and the device know eight.
constexpr int MaxOfferedBluetoothTargets = 4;
// Bluetooth targets are usages 1 to 8 on the target page; the static_assert below ties this count
// to the row table.
constexpr uint32_t MaxBluetoothTarget = 8;

// Every Bluetooth target with its plain name, for tokens that name a target the current rows do not offer.
constexpr ActionInfo AllBluetoothTargets[] = {
    {ActionKind::Device, TargetPage, 1, "Bluetooth 1", 0},
    {ActionKind::Device, TargetPage, 2, "Bluetooth 2", 0},
    {ActionKind::Device, TargetPage, 3, "Bluetooth 3", 0},
    {ActionKind::Device, TargetPage, 4, "Bluetooth 4", 0},
    {ActionKind::Device, TargetPage, 5, "Bluetooth 5", 0},
    {ActionKind::Device, TargetPage, 6, "Bluetooth 6", 0},
    {ActionKind::Device, TargetPage, 7, "Bluetooth 7", 0},
    {ActionKind::Device, TargetPage, 8, "Bluetooth 8", 0},
};
// Keeps AllBluetoothTargets[usage - 1] in bounds for every usage IsBluetoothTarget accepts.
static_assert(std::size(AllBluetoothTargets) == MaxBluetoothTarget);

// Usage 0 fails the check, so usage - 1 never wraps. All three values are compared at full 32-bit
// width, so a wider kind or page can never pass as a target.
bool IsBluetoothTarget(uint32_t kind, uint32_t page, uint32_t usage)
{
    return kind == uint32_t(ActionKind::Device) && page == TargetPage && usage >= 1 && usage <= MaxBluetoothTarget;
}

// The name without a host name: Bluetooth 1 to 8 by rule, everything else from the code map.
std::string GetPlainActionName(uint32_t kind, uint32_t page, uint32_t usage)
{
    // Bluetooth 1 to 8 are named by rule whether or not the catalogue offers them now, so a stored
    // Bluetooth 7 action keeps its name when only four targets are offered.
    if (IsBluetoothTarget(kind, page, usage))
        return AllBluetoothTargets[usage - 1].Name;
    // Wider values would alias another row's code.
    if (kind > 0xFF || page > 0xFF || usage > 0xFFFF)
        return {};
    // The code is looked up in the maps as last rebuilt. An empty result means no row has this
    // code, and FormatAction turns that into an empty text.
    auto found = g_ActionsByCode.find(MakeActionCode(ActionKind(kind), uint8_t(page), uint16_t(usage)));
    return found == g_ActionsByCode.end() ? std::string() : std::string(found->second->Name);
}

// n = s + 2 for a largest paired slot s below 2, else 4; an empty map counts as slot 0.
int CountOfferedBluetoothTargets()
{
    // Worked values: no paired hosts, or a largest slot of 0, give 2 targets; a largest slot of 1
    // gives 3; a slot of 2 or higher gives 4. The largest slot is the last key in the map's order.
    int largestSlot = 0;
    {
        // The lock is held only while the map is read, and it is released before the count is
        // worked out.
        std::lock_guard lock(g_DeviceLock);
        if (!g_PairedHosts.empty())
            largestSlot = g_PairedHosts.rbegin()->first;
    }
    return largestSlot < 2 ? largestSlot + 2 : MaxOfferedBluetoothTargets;
}
}

// Each table is constant-initialised, so its rows exist before any code runs, and each closes with
// {} to stop RegisterActionTable.
constinit const ActionInfo g_ModeActions[] = {
    {ActionKind::Device, ModePage, uint8_t(DeviceMode::Mouse1), "Mouse 1 Mode", 0},
    {ActionKind::Device, ModePage, uint8_t(DeviceMode::Mouse2), "Mouse 2 Mode", 0},
    {ActionKind::Device, ModePage, uint8_t(DeviceMode::Joystick), "Joystick Mode", 0},
    {ActionKind::Device, ModePage, uint8_t(DeviceMode::Scroll), "Scroll Mode", 0},
    {},
};

// A later row with the same kind, page and usage as an earlier one would replace it in the code
// map, so each row's triple should be distinct within the tables.
constinit const ActionInfo g_MouseActions[] = {
    {ActionKind::Mouse, 0x09, 1, "Mouse Left Button", 0},
    {ActionKind::Mouse, 0x09, 2, "Mouse Right Button", 0},
    {ActionKind::Mouse, 0x09, 3, "Mouse Center Button", 0},
    {ActionKind::Mouse, 0x09, 4, "Mouse Button 4", 0},
    {ActionKind::Mouse, 0x09, 5, "Mouse Button 5", 0},
    {ActionKind::Mouse, 0x01, 0x38, "Mouse Wheel", 0},
    {},
};

// Usages count from 1, because a row with usage 0 would end the table early during registration.
constinit const ActionInfo g_ExternalActions[] = {
    {ActionKind::Device, ExternalPage, 1, "Zero Stick and Pressure", 0},
    {ActionKind::Device, ExternalPage, 2, "LED Brightness", 0},
    {ActionKind::Device, ExternalPage, 3, "Request Assistance", 0},
    {ActionKind::Device, ExternalPage, 4, "Bed Head Height", 0},
    {ActionKind::Device, ExternalPage, 5, "Bed Foot Height", 0},
    {ActionKind::Device, ExternalPage, 6, "Room Light", 0},
    {ActionKind::Device, ExternalPage, 7, "Reading Light", 0},
    {ActionKind::Device, ExternalPage, 8, "Remove Device", 0},
    {ActionKind::Device, ExternalPage, 9, "Reset", 0},
    {ActionKind::Device, ExternalPage, 10, "Inhibit Motion Puff", 0},
    {ActionKind::Device, ExternalPage, 11, "Inhibit Motion Sip", 0},
    {},
};

// Buttons on the Button page, then the Simulation Controls page from 0xB0 to 0xD0.
constinit const ActionInfo g_JoystickActions[] = {
    {ActionKind::Joystick, 0x09, 1, "Joystick Button 1", 0},
    {ActionKind::Joystick, 0x09, 2, "Joystick Button 2", 0},
    {ActionKind::Joystick, 0x09, 3, "Joystick Button 3", 0},
    {ActionKind::Joystick, 0x09, 4, "Joystick Button 4", 0},
    {ActionKind::Joystick, 0x09, 5, "Joystick Button 5", 0},
    {ActionKind::Joystick, 0x09, 6, "Joystick Button 6", 0},
    {ActionKind::Joystick, 0x09, 7, "Joystick Button 7", 0},
    {ActionKind::Joystick, 0x09, 8, "Joystick Button 8", 0},
    {ActionKind::Joystick, 0x09, 9, "Joystick Button 9", 0},
    {ActionKind::Joystick, 0x09, 10, "Joystick Button 10", 0},
    {ActionKind::Joystick, 0x09, 11, "Joystick Button 11", 0},
    {ActionKind::Joystick, 0x09, 12, "Joystick Button 12", 0},
    {ActionKind::Joystick, 0x09, 13, "Joystick Button 13", 0},
    {ActionKind::Joystick, 0x09, 14, "Joystick Button 14", 0},
    {ActionKind::Joystick, 0x09, 15, "Joystick Button 15", 0},
    {ActionKind::Joystick, 0x02, 0xB0, "Aileron", 0},
    {ActionKind::Joystick, 0x02, 0xB1, "Aileron Trim", 0},
    {ActionKind::Joystick, 0x02, 0xB2, "Anti-torque Control", 0},
    {ActionKind::Joystick, 0x02, 0xB3, "Autopilot Enable", 0},
    {ActionKind::Joystick, 0x02, 0xB4, "Chaff Release", 0},
    {ActionKind::Joystick, 0x02, 0xB5, "Collective Control", 0},
    {ActionKind::Joystick, 0x02, 0xB6, "Dive Brake", 0},
    {ActionKind::Joystick, 0x02, 0xB7, "Electronic Countermeasures", 0},
    {ActionKind::Joystick, 0x02, 0xB8, "Elevator", 0},
    {ActionKind::Joystick, 0x02, 0xB9, "Elevator Trim", 0},
    {ActionKind::Joystick, 0x02, 0xBA, "Rudder", 0},
    {ActionKind::Joystick, 0x02, 0xBB, "Throttle", 0},
    {ActionKind::Joystick, 0x02, 0xBC, "Flight Communications", 0},
    {ActionKind::Joystick, 0x02, 0xBD, "Flare Release", 0},
    {ActionKind::Joystick, 0x02, 0xBE, "Landing Gear", 0},
    {ActionKind::Joystick, 0x02, 0xBF, "Toe Brake", 0},
    {ActionKind::Joystick, 0x02, 0xC0, "Trigger", 0},
    {ActionKind::Joystick, 0x02, 0xC1, "Weapons Arm", 0},
    {ActionKind::Joystick, 0x02, 0xC2, "Weapons Select", 0},
    {ActionKind::Joystick, 0x02, 0xC3, "Wing Flaps", 0},
    {ActionKind::Joystick, 0x02, 0xC4, "Accelerator", 0},
    {ActionKind::Joystick, 0x02, 0xC5, "Brake", 0},
    {ActionKind::Joystick, 0x02, 0xC6, "Clutch", 0},
    {ActionKind::Joystick, 0x02, 0xC7, "Shifter", 0},
    {ActionKind::Joystick, 0x02, 0xC8, "Steering", 0},
    {ActionKind::Joystick, 0x02, 0xC9, "Turret Direction", 0},
    {ActionKind::Joystick, 0x02, 0xCA, "Barrel Elevation", 0},
    {ActionKind::Joystick, 0x02, 0xCB, "Dive Plane", 0},
    {ActionKind::Joystick, 0x02, 0xCC, "Ballast", 0},
    {ActionKind::Joystick, 0x02, 0xCD, "Bicycle Crank", 0},
    {ActionKind::Joystick, 0x02, 0xCE, "Handle Bars", 0},
    {ActionKind::Joystick, 0x02, 0xCF, "Front Brake", 0},
    {ActionKind::Joystick, 0x02, 0xD0, "Rear Brake", 0},
    {},
};

// Usages of the Keyboard/Keypad page of the HID Usage Tables.
constinit const ActionInfo g_KeyboardActions[] = {
    {ActionKind::Keyboard, 0x07, 0x04, "Keyboard a and A", 0},
    {ActionKind::Keyboard, 0x07, 0x05, "Keyboard b and B", 0},
    {ActionKind::Keyboard, 0x07, 0x06, "Keyboard c and C", 0},
    {ActionKind::Keyboard, 0x07, 0x07, "Keyboard d and D", 0},
    {ActionKind::Keyboard, 0x07, 0x08, "Keyboard e and E", 0},
    {ActionKind::Keyboard, 0x07, 0x09, "Keyboard f and F", 0},
    {ActionKind::Keyboard, 0x07, 0x0A, "Keyboard g and G", 0},
    {ActionKind::Keyboard, 0x07, 0x0B, "Keyboard h and H", 0},
    {ActionKind::Keyboard, 0x07, 0x0C, "Keyboard i and I", 0},
    {ActionKind::Keyboard, 0x07, 0x0D, "Keyboard j and J", 0},
    {ActionKind::Keyboard, 0x07, 0x0E, "Keyboard k and K", 0},
    {ActionKind::Keyboard, 0x07, 0x0F, "Keyboard l and L", 0},
    {ActionKind::Keyboard, 0x07, 0x10, "Keyboard m and M", 0},
    {ActionKind::Keyboard, 0x07, 0x11, "Keyboard n and N", 0},
    {ActionKind::Keyboard, 0x07, 0x12, "Keyboard o and O", 0},
    {ActionKind::Keyboard, 0x07, 0x13, "Keyboard p and P", 0},
    {ActionKind::Keyboard, 0x07, 0x14, "Keyboard q and Q", 0},
    {ActionKind::Keyboard, 0x07, 0x15, "Keyboard r and R", 0},
    {ActionKind::Keyboard, 0x07, 0x16, "Keyboard s and S", 0},
    {ActionKind::Keyboard, 0x07, 0x17, "Keyboard t and T", 0},
    {ActionKind::Keyboard, 0x07, 0x18, "Keyboard u and U", 0},
    {ActionKind::Keyboard, 0x07, 0x19, "Keyboard v and V", 0},
    {ActionKind::Keyboard, 0x07, 0x1A, "Keyboard w and W", 0},
    {ActionKind::Keyboard, 0x07, 0x1B, "Keyboard x and X", 0},
    {ActionKind::Keyboard, 0x07, 0x1C, "Keyboard y and Y", 0},
    {ActionKind::Keyboard, 0x07, 0x1D, "Keyboard z and Z", 0},
    {ActionKind::Keyboard, 0x07, 0x1E, "Keyboard 1 and !", 0},
    {ActionKind::Keyboard, 0x07, 0x1F, "Keyboard 2 and @", 0},
    {ActionKind::Keyboard, 0x07, 0x20, "Keyboard 3 and #", 0},
    {ActionKind::Keyboard, 0x07, 0x21, "Keyboard 4 and $", 0},
    {ActionKind::Keyboard, 0x07, 0x22, "Keyboard 5 and %", 0},
    {ActionKind::Keyboard, 0x07, 0x23, "Keyboard 6 and ^", 0},
    {ActionKind::Keyboard, 0x07, 0x24, "Keyboard 7 and &", 0},
    {ActionKind::Keyboard, 0x07, 0x25, "Keyboard 8 and *", 0},
    {ActionKind::Keyboard, 0x07, 0x26, "Keyboard 9 and (", 0},
    {ActionKind::Keyboard, 0x07, 0x27, "Keyboard 0 and )", 0},
    {ActionKind::Keyboard, 0x07, 0x2D, "Keyboard - and _", 0},
    {ActionKind::Keyboard, 0x07, 0x2E, "Keyboard = and +", 0},
    {ActionKind::Keyboard, 0x07, 0x2F, "Keyboard Open Bracket and {", 0},
    {ActionKind::Keyboard, 0x07, 0x30, "Keyboard Close Bracket and }", 0},
    {ActionKind::Keyboard, 0x07, 0x33, "Keyboard ; and :", 0},
    {ActionKind::Keyboard, 0x07, 0x34, "Keyboard ' and \"", 0},
    {ActionKind::Keyboard, 0x07, 0x35, "Keyboard ` and ~", 0},
    {ActionKind::Keyboard, 0x07, 0x36, "Keyboard , and <", 0},
    {ActionKind::Keyboard, 0x07, 0x37, "Keyboard . and >", 0},
    {ActionKind::Keyboard, 0x07, 0x38, "Keyboard / and ?", 0},
    {ActionKind::Keyboard, 0x07, 0x31, "Keyboard \\ and |", 0},
    {ActionKind::Keyboard, 0x07, 0x64, "Keyboard non-US \\ and |", 0},
    {ActionKind::Keyboard, 0x07, 0x32, "Keyboard non-US # and ~", 0},
    {ActionKind::Keyboard, 0x07, 0x3A, "Keyboard F1", 0},
    {ActionKind::Keyboard, 0x07, 0x3B, "Keyboard F2", 0},
    {ActionKind::Keyboard, 0x07, 0x3C, "Keyboard F3", 0},
    {ActionKind::Keyboard, 0x07, 0x3D, "Keyboard F4", 0},
    {ActionKind::Keyboard, 0x07, 0x3E, "Keyboard F5", 0},
    {ActionKind::Keyboard, 0x07, 0x3F, "Keyboard F6", 0},
    {ActionKind::Keyboard, 0x07, 0x40, "Keyboard F7", 0},
    {ActionKind::Keyboard, 0x07, 0x41, "Keyboard F8", 0},
    {ActionKind::Keyboard, 0x07, 0x42, "Keyboard F9", 0},
    {ActionKind::Keyboard, 0x07, 0x43, "Keyboard F10", 0},
    {ActionKind::Keyboard, 0x07, 0x44, "Keyboard F11", 0},
    {ActionKind::Keyboard, 0x07, 0x45, "Keyboard F12", 0},
    {ActionKind::Keyboard, 0x07, 0x68, "Keyboard F13", M | L},
    {ActionKind::Keyboard, 0x07, 0x69, "Keyboard F14", M | L},
    {ActionKind::Keyboard, 0x07, 0x6A, "Keyboard F15", M | L},
    {ActionKind::Keyboard, 0x07, 0x52, "Keyboard UpArrow", 0},
    {ActionKind::Keyboard, 0x07, 0x51, "Keyboard DownArrow", 0},
    {ActionKind::Keyboard, 0x07, 0x50, "Keyboard LeftArrow", 0},
    {ActionKind::Keyboard, 0x07, 0x4F, "Keyboard RightArrow", 0},
    {ActionKind::Keyboard, 0x07, 0x49, "Keyboard Insert", 0},
    {ActionKind::Keyboard, 0x07, 0x4C, "Keyboard Delete", 0},
    {ActionKind::Keyboard, 0x07, 0x4A, "Keyboard Home", 0},
    {ActionKind::Keyboard, 0x07, 0x4D, "Keyboard End", 0},
    {ActionKind::Keyboard, 0x07, 0x4B, "Keyboard PageUp", 0},
    {ActionKind::Keyboard, 0x07, 0x4E, "Keyboard PageDown", 0},
    {ActionKind::Keyboard, 0x07, 0x28, "Keyboard Enter", 0},
    {ActionKind::Keyboard, 0x07, 0x29, "Keyboard Escape", 0},
    {ActionKind::Keyboard, 0x07, 0x2A, "Keyboard Backspace", 0},
    {ActionKind::Keyboard, 0x07, 0x2B, "Keyboard Tab", 0},
    {ActionKind::Keyboard, 0x07, 0x2C, "Keyboard Space", 0},
    {ActionKind::Keyboard, 0x07, 0x39, "Keyboard Caps Lock", 0},
    {ActionKind::Keyboard, 0x07, 0x46, "Keyboard PrintScreen", 0},
    {ActionKind::Keyboard, 0x07, 0x47, "Keyboard Scroll Lock", 0},
    {ActionKind::Keyboard, 0x07, 0x48, "Keyboard Pause", 0},
    {ActionKind::Keyboard, 0x07, 0x66, "Keyboard Power", M},
    {ActionKind::Keyboard, 0x07, 0x65, "Keyboard Menu", 0},
    {ActionKind::Keyboard, 0x07, 0x78, "Keyboard Stop", A},
    {ActionKind::Keyboard, 0x07, 0xE0, "Keyboard Left Control", 0},
    {ActionKind::Keyboard, 0x07, 0xE1, "Keyboard Left Shift", 0},
    {ActionKind::Keyboard, 0x07, 0xE2, "Keyboard Left Alt", 0},
    {ActionKind::Keyboard, 0x07, 0xE3, "Keyboard Left Command", 0},
    {ActionKind::Keyboard, 0x07, 0xE4, "Keyboard Right Control", 0},
    {ActionKind::Keyboard, 0x07, 0xE5, "Keyboard Right Shift", 0},
    {ActionKind::Keyboard, 0x07, 0xE6, "Keyboard Right Alt", 0},
    {ActionKind::Keyboard, 0x07, 0xE7, "Keyboard Right Command", 0},
    {ActionKind::Keyboard, 0x07, 0x59, "Keypad 1 and End", 0},
    {ActionKind::Keyboard, 0x07, 0x5A, "Keypad 2 and Down Arrow", 0},
    {ActionKind::Keyboard, 0x07, 0x5B, "Keypad 3 and PageDn", 0},
    {ActionKind::Keyboard, 0x07, 0x5C, "Keypad 4 and Left Arrow", 0},
    {ActionKind::Keyboard, 0x07, 0x5D, "Keypad 5", 0},
    {ActionKind::Keyboard, 0x07, 0x5E, "Keypad 6 and Right Arrow", 0},
    {ActionKind::Keyboard, 0x07, 0x5F, "Keypad 7 and Home", 0},
    {ActionKind::Keyboard, 0x07, 0x60, "Keypad 8 and Up Arrow", 0},
    {ActionKind::Keyboard, 0x07, 0x61, "Keypad 9 and PageUp", 0},
    {ActionKind::Keyboard, 0x07, 0x62, "Keypad 0 and Insert", 0},
    {ActionKind::Keyboard, 0x07, 0x63, "Keypad . and Delete", 0},
    {ActionKind::Keyboard, 0x07, 0x53, "Keypad Num Lock", 0},
    {ActionKind::Keyboard, 0x07, 0x54, "Keypad /", 0},
    {ActionKind::Keyboard, 0x07, 0x55, "Keypad *", 0},
    {ActionKind::Keyboard, 0x07, 0x56, "Keypad - ", 0},  // the trailing blank is part of the name
    {ActionKind::Keyboard, 0x07, 0x57, "Keypad +", 0},
    {ActionKind::Keyboard, 0x07, 0x67, "Keypad =", M},
    {ActionKind::Keyboard, 0x07, 0x85, "Keypad ,", L | A},
    {ActionKind::Keyboard, 0x07, 0xB6, "Keypad (", L | A},
    {ActionKind::Keyboard, 0x07, 0xB7, "Keypad )", L | A},
    {ActionKind::Keyboard, 0x07, 0x58, "Keypad Enter", 0},
    {},
};

// Consumer-control usages. Where a name differs from the HID Usage Tables, the name here is the one
// that stored action texts carry.
constinit const ActionInfo g_ControlActions[] = {
    {ActionKind::Consumer, 0x0C, 0x30, "Power Off", L},
    {ActionKind::Consumer, 0x0C, 0x34, "Sleep", L | A},
    {ActionKind::Consumer, 0x0C, 0x35, "Keyboard light", L},
    {ActionKind::Consumer, 0x0C, 0x65, "Camera snapshot", L},
    {ActionKind::Consumer, 0x0C, 0x6F, "Brightness Up", W},
    {ActionKind::Consumer, 0x0C, 0x70, "Brightness Down", W},
    {ActionKind::Consumer, 0x0C, 0x83, "Recall Last", L},
    {ActionKind::Consumer, 0x0C, 0x88, "Media Select PC", L},
    {ActionKind::Consumer, 0x0C, 0x89, "Media Select TV", L | A},
    {ActionKind::Consumer, 0x0C, 0x8A, "Media Select Web browser", L | A},
    {ActionKind::Consumer, 0x0C, 0x8C, "Media Select Phone", L | A},
    {ActionKind::Consumer, 0x0C, 0x8D, "Media Select Program Guide", A},
    {ActionKind::Consumer, 0x0C, 0x8E, "Media Select Video Phone", L},
    {ActionKind::Consumer, 0x0C, 0x8F, "Media Select Games", L},
    {ActionKind::Consumer, 0x0C, 0x90, "Media Select Messages", L},
    {ActionKind::Consumer, 0x0C, 0x91, "Media Select CD", L},
    {ActionKind::Consumer, 0x0C, 0x92, "Media Select VCR", L},
    {ActionKind::Consumer, 0x0C, 0x93, "Media Select Tuner", L},
    {ActionKind::Consumer, 0x0C, 0x96, "Media Select Tape", L},
    {ActionKind::Consumer, 0x0C, 0x97, "Media Select TV 2", L},
    {ActionKind::Consumer, 0x0C, 0x98, "Media Select Satellite", L},
    {ActionKind::Consumer, 0x0C, 0x9A, "Media Select DVR", L | A},
    {ActionKind::Consumer, 0x0C, 0x9C, "Channel Up", L | A},
    {ActionKind::Consumer, 0x0C, 0x9D, "Channel Down", L | A},
    {ActionKind::Consumer, 0x0C, 0xA0, "Media Select VCR 2", L},
    {ActionKind::Consumer, 0x0C, 0xB0, "Media Play", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB1, "Media Pause", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB2, "Media Record", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB3, "Media Fast Forward", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB4, "Media Rewind", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB5, "Media Next", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB6, "Media Previous", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB7, "Media Stop", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xB8, "Media Eject", L | A},
    {ActionKind::Consumer, 0x0C, 0xBC, "Media Repeat", L},
    {ActionKind::Consumer, 0x0C, 0xCD, "Media Play/Pause", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xD0, "Game Bar", W},
    {ActionKind::Consumer, 0x0C, 0xE2, "Mute", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xE5, "Bass Boost", W | L},
    {ActionKind::Consumer, 0x0C, 0xE9, "Volume Up", W | L | A},
    {ActionKind::Consumer, 0x0C, 0xEA, "Volume Down", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x152, "Bass Up", W},
    {ActionKind::Consumer, 0x0C, 0x153, "Bass Down", W},
    {ActionKind::Consumer, 0x0C, 0x154, "Treble Up", W},
    {ActionKind::Consumer, 0x0C, 0x155, "Treble Down", W},
    {ActionKind::Consumer, 0x0C, 0x183, "Settings", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x18A, "Mail", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x18D, "Contacts", A},
    {ActionKind::Consumer, 0x0C, 0x18E, "Calendar", A},
    {ActionKind::Consumer, 0x0C, 0x191, "Finance", L},
    {ActionKind::Consumer, 0x0C, 0x192, "Calculator", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x194, "Explorer", W | L},
    {ActionKind::Consumer, 0x0C, 0x199, "Chat", L},
    {ActionKind::Consumer, 0x0C, 0x19C, "Log Off", L},
    {ActionKind::Consumer, 0x0C, 0x19E, "Lock", L | A},
    {ActionKind::Consumer, 0x0C, 0x1A6, "Help", L},
    {ActionKind::Consumer, 0x0C, 0x1A7, "Documents", L},
    {ActionKind::Consumer, 0x0C, 0x1B0, "Spell Check", L},
    {ActionKind::Consumer, 0x0C, 0x1B6, "Headset Hook", L | A},
    {ActionKind::Consumer, 0x0C, 0x1B7, "Music", L | A},
    {ActionKind::Consumer, 0x0C, 0x1BC, "Messenger", L},
    {ActionKind::Consumer, 0x0C, 0x1BD, "Info", L},
    {ActionKind::Consumer, 0x0C, 0x1C6, "Cortana Search", W},
    {ActionKind::Consumer, 0x0C, 0x201, "New", L},
    {ActionKind::Consumer, 0x0C, 0x202, "Open", L},
    {ActionKind::Consumer, 0x0C, 0x203, "Close", L},
    {ActionKind::Consumer, 0x0C, 0x204, "Exit", L},
    {ActionKind::Consumer, 0x0C, 0x207, "Save", L},
    {ActionKind::Consumer, 0x0C, 0x208, "Print", L},
    {ActionKind::Consumer, 0x0C, 0x209, "Properties", L},
    {ActionKind::Consumer, 0x0C, 0x21A, "Undo", L},
    {ActionKind::Consumer, 0x0C, 0x21B, "Copy", L},
    {ActionKind::Consumer, 0x0C, 0x21C, "Cut", L},
    {ActionKind::Consumer, 0x0C, 0x21D, "Paste", L},
    {ActionKind::Consumer, 0x0C, 0x21F, "Find", L},
    {ActionKind::Consumer, 0x0C, 0x221, "Search", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x222, "Go To", L},
    {ActionKind::Consumer, 0x0C, 0x223, "Home", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x224, "Back", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x225, "Forward", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x226, "Stop", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x227, "Refresh", W | L},
    {ActionKind::Consumer, 0x0C, 0x228, "Previous Link", L},
    {ActionKind::Consumer, 0x0C, 0x229, "Next Link", L},
    {ActionKind::Consumer, 0x0C, 0x22A, "Favorites", W | L | A},
    {ActionKind::Consumer, 0x0C, 0x22D, "Zoom In", L},
    {ActionKind::Consumer, 0x0C, 0x22E, "Zoom Out", L},
    {ActionKind::Consumer, 0x0C, 0x22F, "Zoom Full", L},
    {ActionKind::Consumer, 0x0C, 0x233, "Scroll Up", L | A},
    {ActionKind::Consumer, 0x0C, 0x234, "Scroll Down", L | A},
    {ActionKind::Consumer, 0x0C, 0x25F, "Cancel", L},
    {ActionKind::Consumer, 0x0C, 0x279, "Redo", L},
    {ActionKind::Consumer, 0x0C, 0x289, "Reply", L},
    {ActionKind::Consumer, 0x0C, 0x28B, "Forward Message", L},
    {ActionKind::Consumer, 0x0C, 0x28C, "Send", L},
    {},
};

// Maps each packed code to its row. The pointers reach into the buffer of g_ActionTargets as well
// as into the static tables, so that vector must not grow or be cleared while entries point into
// it.
std::unordered_map<uint32_t, const ActionInfo*> g_ActionsByCode;
// Maps each exact name to its row; insert_or_assign lets a row registered later with the same name
// replace the earlier one.
std::unordered_map<std::string, const ActionInfo*> g_ActionsByName;
// The target rows, rebuilt from the paired hosts on each rebuild and closed by an empty row like
// the static tables.
std::vector<ActionInfo> g_ActionTargets;
// A list keeps each string at a fixed address as more are added, so the c_str() pointers held by
// the Bluetooth target rows stay valid. A growing vector would move the strings, and short strings
// keep their text inside the moved object.
std::list<std::string> g_BluetoothTargetNames;

// Stops at the first row with usage 0, so every table passed in must end with one. A row whose
// code or name is already present overwrites the older entry.
void RegisterActionTable(const ActionInfo* table)
{
    for (const ActionInfo* row = table; row->Usage != 0; ++row)
    {
        g_ActionsByCode.insert_or_assign(GetActionCode(*row), row);
        g_ActionsByName.insert_or_assign(row->Name, row);
    }
}

void RebuildActionCatalog()
{
    // The maps are emptied before the rows and strings they point at are destroyed.
    g_ActionsByCode.clear();
    g_ActionsByName.clear();
    g_BluetoothTargetNames.clear();
    g_ActionTargets.clear();

    // Target rows go in display order: the two USB targets, then the offered Bluetooth targets,
    // then Bluetooth Aux and TV.
    g_ActionTargets.push_back({ActionKind::Device, TargetPage, uint8_t(ActionTarget::USB), "USB", 0});
    g_ActionTargets.push_back({ActionKind::Device, TargetPage, uint8_t(ActionTarget::USBAux), "USB Aux", 0});
    // For example, a largest paired slot of 1 gives three rows, Bluetooth 1 to 3.
    const int bluetoothCount = CountOfferedBluetoothTargets();
    for (int i = 1; i <= bluetoothCount; ++i)
    {
        // The row text matches the names in AllBluetoothTargets, so a name lookup gives the same
        // kind, page and usage whether or not the target is offered; c_str() points into the list
        // element just added.
        const std::string& name = g_BluetoothTargetNames.emplace_back("Bluetooth " + std::to_string(i));
        g_ActionTargets.push_back({ActionKind::Device, TargetPage, uint16_t(i), name.c_str(), 0});
    }
    g_ActionTargets.push_back({ActionKind::Device, TargetPage, uint8_t(ActionTarget::BluetoothAux), "Bluetooth Aux", 0});
    g_ActionTargets.push_back({ActionKind::Device, TargetPage, uint8_t(ActionTarget::TV), "TV", 0});
    // The empty row ends the target table for RegisterActionTable.
    g_ActionTargets.push_back({});

    // The target array is complete before the maps point into it.
    RegisterActionTable(g_ModeActions);
    RegisterActionTable(g_ActionTargets.data());
    RegisterActionTable(g_MouseActions);
    RegisterActionTable(g_KeyboardActions);
    RegisterActionTable(g_JoystickActions);
    RegisterActionTable(g_ControlActions);
    // External actions are registered last, so they take the map entry whenever they share a code
    // or a name with an earlier table.
    RegisterActionTable(g_ExternalActions);
}

// Bluetooth usage n is paired-host slot n - 1, so Bluetooth 3 shows the host in slot 2 as
// "Bluetooth 3 (name)". Any action that is not a Bluetooth target, or an empty host name, leaves
// the text unchanged.
void AppendPairedHostName(uint32_t kind, uint32_t page, uint32_t usage, std::string& name)
{
    if (!IsBluetoothTarget(kind, page, usage))
        return;
    // usage - 1 cannot wrap here, because the check above admits only usages 1 to 8.
    const std::string host = GetPairedHostName(uint8_t(usage - 1));
    if (!host.empty())
        name += " (" + host + ")";
}

// Unknown codes give an empty string with no host added, since only Bluetooth 1 to 8 get a suffix
// and those always have a plain name.
std::string GetActionName(uint32_t kind, uint32_t page, uint32_t usage)
{
    std::string name = GetPlainActionName(kind, page, usage);
    AppendPairedHostName(kind, page, usage, name);
    return name;
}

// Brackets the plain name without any host, so the text does not depend on paired host names. An
// unknown code gives an empty string, not "[]". For example, the wheel row gives "[Mouse Wheel]".
std::string FormatAction(uint32_t kind, uint32_t page, uint32_t usage)
{
    const std::string name = GetPlainActionName(kind, page, usage);
    return name.empty() ? std::string() : "[" + name + "]";
}

// Matches the exact text, case included, so a name carrying a host suffix is not found. A pointer
// into g_ActionTargets lasts only until the next rebuild.
const ActionInfo* FindActionByName(const std::string& name)
{
    if (auto found = g_ActionsByName.find(name); found != g_ActionsByName.end())
        return found->second;
    // Falls back to every Bluetooth target, so "Bluetooth 7" resolves even while fewer targets are
    // offered; these rows are static and never expire.
    for (const ActionInfo& target : AllBluetoothTargets)
        if (name == target.Name)
            return &target;
    return nullptr;
}

/*
 * Builds the table of built-in configurations and the functions that adjust a freshly reset
 * DeviceSettings for each one. Initialisers write block fields directly and set action text
 * through SetAction, which finds a gesture's slot by its name in g_Gestures. Initialisers are
 * composed by calling shared helpers and one another in sequence, so a later call overrides an
 * earlier one; DefaultTarget in particular ends as the last value written. FindConfiguration and
 * FindConfigurationOwner walk the sentinel-ended tables in order and return the first matching
 * row.
 */
#include "model/Configurations.h"

#include "model/ActionCatalog.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{
// DefaultTarget is one byte, so the target is stored as its underlying value narrowed to uint8_t.
constexpr uint8_t TargetId(ActionTarget target)
{
    return static_cast<uint8_t>(target);
}

// Gestures are named as in the settings file, so the initialisers read like the installation notes.
void SetAction(DeviceSettings& settings, std::string_view gesture, const char* text)
{
    // Linear search by name in which the first matching row wins. A name absent from g_Gestures
    // throws std::logic_error only when the initialiser runs, so a misspelled gesture surfaces
    // when that configuration is applied.
    for (const GestureInfo& row : g_Gestures)
    {
        if (gesture == row.Name)
        {
            settings.Actions[row.Slot] = text;
            return;
        }
    }
    throw std::logic_error("no gesture is named " + std::string(gesture));
}

// The help gesture requests assistance through the USB host; two gestures per mode, "R" variant.
void AddHelpRequest(DeviceSettings& settings)
{
    // USB is written first; callers that want another target set it after this call, because the
    // last write wins.
    settings.DefaultTarget = TargetId(ActionTarget::USB);
    settings.SipAndPuffGestures = 0x82;  // "2R"
    // The help gesture is held for 1000 ms; a value of 0 would switch it off.
    settings.HelpGestureTime = 1000;
    SetAction(settings, "Help", "[Request Assistance]");
}

// One table row: a gesture name in the form SetAction expects, and the action text stored in that
// gesture's slot.
struct GestureAction
{
    const char* Gesture;
    const char* Action;
};

// The remote control of an LG television: names, no repeat, one signal in the Pronto form.
const GestureAction kTVRemoteActions[] = {
    {"TV G1",
     "[Infrared|Back|0|"
     "0000 006D 0000 0024 0156 00AA 0016 0015 0016 0015 0016 003F 0016 0015 0016 0015 "
     "0016 0015 0016 0015 0016 0015 0016 003F 0016 003F 0016 0015 0016 003F 0016 003F "
     "0016 003F 0016 003F 0016 003F 0016 0015 0016 0015 0016 0015 0016 003F 0016 0015 "
     "0016 003F 0016 0015 0016 0015 0016 003F 0016 003F 0016 003F 0016 0015 0016 003F "
     "0016 0015 0016 003F 0016 003F 0016 05E9 0156 0055 0016 0ED8]"},
    {"TV G2",
     "[Infrared|Enter(OK)|0|"
     "0000 006D 0000 0024 0156 00A9 0016 0014 0016 0014 0016 003F 0016 0014 0016 0014 "
     "0016 0014 0016 0014 0016 0014 0016 003F 0016 003F 0016 0014 0016 003F 0016 003F "
     "0016 003F 0016 003F 0016 003F 0016 0014 0016 0014 0016 003F 0016 0014 0016 0014 "
     "0016 0014 0016 003F 0016 0014 0016 003F 0016 003F 0016 0014 0016 003F 0016 003F "
     "0016 003F 0016 0014 0016 003F 0016 05EB 0156 0055 0016 0ED8]"},
    {"TV Up Band 1",
     "[Infrared|Up|0|"
     "0000 006D 0000 0024 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 "
     "0015 0014 0015 0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 "
     "0015 0014 0015 003F 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 003F 0015 0014 0015 003F 0015 05FD 0154 0054 0015 0ED8]"},
    {"TV Down Band 1",
     "[Infrared|Down|0|"
     "0000 006D 0000 0024 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 "
     "0015 0014 0015 0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 003F 0015 0014 0015 0014 0015 0014 0015 0014 "
     "0015 0014 0015 003F 0015 0014 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 003F 0015 0014 0015 003F 0015 05FD 0154 0055 0015 0ED8]"},
    {"TV Left Band 1",
     "[Infrared|Left|0|"
     "0000 006D 0000 0026 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 "
     "0015 0014 0015 0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 0014 0015 0014 "
     "0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 05FA 0154 0055 0015 0E36 0154 0055 0015 0ED8]"},
    {"TV Left Band 2",
     "[Infrared|Exit|0|"
     "0000 006D 0000 0024 0156 00A9 0016 0014 0016 0014 0016 003E 0016 0014 0016 0014 "
     "0016 0014 0016 0014 0016 0014 0016 003E 0016 003E 0016 0014 0016 003E 0016 003E "
     "0016 003E 0016 003E 0016 003E 0016 003E 0016 003E 0016 0014 0016 003E 0016 003E "
     "0016 0014 0016 003E 0016 0014 0016 0014 0016 0014 0016 003E 0016 0014 0016 0014 "
     "0016 003E 0016 0014 0016 003E 0016 05E7 0156 0054 0016 00ED]"},
    {"TV Right Band 1",
     "[Infrared|Right|0|"
     "0000 006D 0000 0026 0154 00A7 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 "
     "0015 0015 0015 0015 0015 0015 0015 003F 0015 003F 0015 0015 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 0015 0015 003F 0015 003F 0015 0015 0015 0015 "
     "0015 0015 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 05FC 0154 0054 0015 0E3C 0154 0055 0015 0ED8]"},
    {"TV Right Band 2",
     "[Infrared|Guide|0|"
     "0000 006D 0000 0024 0156 00A8 0015 0014 0015 0014 0015 0040 0015 0014 0015 0014 "
     "0015 0014 0015 0014 0015 0014 0015 0040 0015 0040 0015 0014 0015 0040 0015 0040 "
     "0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 0015 0014 0015 0040 0015 0014 "
     "0015 0040 0015 0014 0015 0040 0015 0014 0015 0014 0015 0040 0015 0014 0015 0040 "
     "0015 0014 0015 0040 0015 0014 0015 05EB 0156 0054 0015 0ED8]"},
    {"Up Sip G2",
     "[Infrared|Power TV|0|"
     "0000 006D 0000 0022 0154 00A7 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 "
     "0015 0015 0015 0015 0015 0015 0015 003F 0015 003F 0015 0015 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 0015 0015 0015 0015 0015 0015 003F 0015 0015 "
     "0015 0015 0015 0015 0015 0015 0015 003F 0015 003F 0015 003F 0015 0015 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 0ED8]"},
};
}  // namespace

void AddBedControlActions(DeviceSettings& settings)
{
    // Sets the bed-controller bit and leaves the other Flags bits unchanged; ConfigureTest clears
    // this bit again after the bed actions are in place.
    settings.Flags |= SettingsFlag::PowerBedController;
    settings.IndependentGesturesEnabled = 1;
    SetAction(settings, "Down Sip G1", "[Reading Light]");
    SetAction(settings, "Down Sip G2", "[Room Light]");
    // Both sip gestures on each side get the same action, so G1 and G2 act alike there.
    SetAction(settings, "Left Sip G2", "[Bed Head Height]");
    SetAction(settings, "Left Sip G1", "[Bed Head Height]");
    SetAction(settings, "Right Sip G2", "[Bed Foot Height]");
    SetAction(settings, "Right Sip G1", "[Bed Foot Height]");
}

void AddTVRemoteActions(DeviceSettings& settings)
{
    settings.IndependentGesturesEnabled = 1;
    // Overrides the target that AddHelpRequest wrote whenever that helper ran first.
    settings.DefaultTarget = TargetId(ActionTarget::TV);
    settings.InnerBandRepeatTime = 4;  // 0.4 s
    // Rows are applied in array order, and every gesture name must exist or SetAction throws
    // partway through.
    for (const GestureAction& action : kTVRemoteActions)
        SetAction(settings, action.Gesture, action.Action);
}

void ConfigureJoystick(DeviceSettings& settings)
{
    settings.IndependentGesturesEnabled = 1;
    SetAction(settings, "Right Edge", "[Joystick Mode]");
    SetAction(settings, "Joystick Blue", "[Inhibit Motion Puff]");
    SetAction(settings, "Joystick Red", "[Inhibit Motion Sip]");
    SetAction(settings, "Down Puff G2", "[USB]");
}

// Only the target differs from the model defaults; the NPU row reuses this initialiser as well.
void ConfigureDrellowAACStandard(DeviceSettings& settings)
{
    settings.DefaultTarget = TargetId(ActionTarget::USB);
}

void ConfigureKSVPortableUSB(DeviceSettings& settings)
{
    AddHelpRequest(settings);
}

void ConfigureKSVPortableBluetooth(DeviceSettings& settings)
{
    AddHelpRequest(settings);
    // AddHelpRequest leaves USB behind, so this line must come after it for Bluetooth to be the
    // final target.
    settings.DefaultTarget = TargetId(ActionTarget::Bluetooth1);
}

void ConfigureKSVPortableTVLG(DeviceSettings& settings)
{
    AddHelpRequest(settings);
    AddTVRemoteActions(settings);
}

void ConfigureKSVBedUSB(DeviceSettings& settings)
{
    AddHelpRequest(settings);
    settings.IndependentGesturesEnabled = 1;
    AddBedControlActions(settings);
}

void ConfigureKSVBedUSBAux(DeviceSettings& settings)
{
    // Starts from the full bed USB setup, then replaces its USB target with USBAux and adds an
    // action on the up edge.
    ConfigureKSVBedUSB(settings);
    settings.DefaultTarget = TargetId(ActionTarget::USBAux);
    SetAction(settings, "Up Edge", "[USB Aux]");
}

void ConfigureKSVBedBluetooth(DeviceSettings& settings)
{
    ConfigureKSVBedUSB(settings);
    settings.DefaultTarget = TargetId(ActionTarget::Bluetooth1);
}

void ConfigureKSVBedTVLG(DeviceSettings& settings)
{
    // The result is the help request, then the bed actions, then the TV actions; DefaultTarget
    // ends as TV because AddTVRemoteActions runs last.
    ConfigureKSVBedUSB(settings);
    AddTVRemoteActions(settings);
}

void ConfigureKSVPortableSimpleLG(DeviceSettings& settings)
{
    AddHelpRequest(settings);
    // Only the down edge (reset) is left among the edges, and the joystick mode has no buttons.
    SetAction(settings, "Up Edge", "");
    SetAction(settings, "Left Edge", "");
    SetAction(settings, "Right Edge", "");
    // Empties the slots named "Joystick G1" through "Joystick G12"; each of those names must exist
    // in g_Gestures.
    for (int button = 1; button <= 12; ++button)
        SetAction(settings, "Joystick G" + std::to_string(button), "");
    // None of the TV rows names a cleared gesture, so running them last refills none of the
    // emptied slots.
    AddTVRemoteActions(settings);
}

void ConfigureNorvanterPortableBT(DeviceSettings& settings)
{
    settings.DefaultTarget = TargetId(ActionTarget::Bluetooth1);
}

void ConfigureNorvanterBedUSB(DeviceSettings& settings)
{
    AddBedControlActions(settings);
    // The bed actions set no target, so this line alone decides it; unlike the K bed
    // configurations, no help request is added.
    settings.DefaultTarget = TargetId(ActionTarget::USB);
}

void ConfigureNorvanterBedBT(DeviceSettings& settings)
{
    AddBedControlActions(settings);
    settings.DefaultTarget = TargetId(ActionTarget::Bluetooth1);
}

void ConfigureTest(DeviceSettings& settings)
{
    // Trace from KBTL: the PowerBedController bit is cleared, TV becomes USB, Up Sip G2 loses its
    // TV power signal to Room Light, and 0x82 from AddHelpRequest becomes 0x84.
    ConfigureKSVBedTVLG(settings);
    settings.Flags &= ~SettingsFlag::PowerBedController;
    settings.DefaultTarget = TargetId(ActionTarget::USB);
    SetAction(settings, "Right Edge", "[TV]");
    SetAction(settings, "Down Edge", "[Reset]");
    SetAction(settings, "Up Edge", "[Reset]");
    SetAction(settings, "Up Sip G1", "[Reading Light]");
    SetAction(settings, "Up Sip G2", "[Room Light]");
    settings.SipAndPuffGestures = 0x84;  // "4R"
}

// Nineteen rows plus a null sentinel, matching the declared size, in lookup order. Some rows share
// an initialiser and differ only in code and name: KA with KPU, KB with KPB, KC with KBU, KD with
// KBB, and NPU with DA. Because the table is constinit, it is constant-initialised and needs no
// run-time setup.
constinit const Configuration g_Configurations[19 + 1] = {
    {"JOY", "Joystick", ConfigureJoystick},
    {"DA", "Drellow AAC Standard", ConfigureDrellowAACStandard},
    {"KPU", "KSV Portable USB", ConfigureKSVPortableUSB},
    {"KPB", "KSV Portable Bluetooth", ConfigureKSVPortableBluetooth},
    {"KPTL", "KSV Portable TV LG", ConfigureKSVPortableTVLG},
    {"KBU", "KSV Bed USB", ConfigureKSVBedUSB},
    {"KBUA", "KSV Bed USB Aux", ConfigureKSVBedUSBAux},
    {"KBB", "KSV Bed Bluetooth", ConfigureKSVBedBluetooth},
    {"KBTL", "KSV Bed TV LG", ConfigureKSVBedTVLG},
    {"KPSL", "KSV Portable Simple LG", ConfigureKSVPortableSimpleLG},
    {"NPU", "Norvanter Portable USB", ConfigureDrellowAACStandard},
    {"NPB", "Norvanter Portable BT", ConfigureNorvanterPortableBT},
    {"NBU", "Norvanter Bed USB", ConfigureNorvanterBedUSB},
    {"NBB", "Norvanter Bed BT", ConfigureNorvanterBedBT},
    {"T", "Test", ConfigureTest},
    {"KA", "KSV USB KRS", ConfigureKSVPortableUSB},
    {"KB", "KSV BT KRS", ConfigureKSVPortableBluetooth},
    {"KC", "KSV USB VDQ", ConfigureKSVBedUSB},
    {"KD", "KSV BT VDQ", ConfigureKSVBedBluetooth},
    {nullptr, nullptr, nullptr},
};

// Keyed by a code's first character; the zero letter ends the search, so no row can match an empty
// code.
constinit const ConfigurationLetter g_ConfigurationLetters[5 + 1] = {
    {'J', "Joystick"},
    {'D', "Drellow AAC"},
    {'K', "Kestavian"},
    {'N', "Norvanter"},
    {'T', "Test"},
    {0, nullptr},
};

const Configuration* FindConfiguration(const char (&code)[4])
{
    for (const Configuration* row = g_Configurations; row->Code != nullptr; ++row)
    {
        // sizeof code is 4 because code is an array reference. strncmp stops at the first NUL or
        // difference within 4 bytes, so "T" matches a stored "T\0\0\0", and an unterminated
        // 4-character code is never read past its fourth byte.
        if (std::strncmp(code, row->Code, sizeof code) == 0)
            return row;
    }
    // Also returned for an empty code, since every row's code has at least one character.
    return nullptr;
}

const ConfigurationLetter* FindConfigurationOwner(const char (&code)[4])
{
    // The char goes through unsigned char, so a byte of 0x80 or more compares as 128 to 255 and
    // not as a sign-extended value; an empty code gives 0, which matches no row.
    const uint32_t letter = static_cast<unsigned char>(code[0]);
    for (const ConfigurationLetter* row = g_ConfigurationLetters; row->Letter != 0; ++row)
    {
        if (row->Letter == letter)
            return row;
    }
    return nullptr;
}

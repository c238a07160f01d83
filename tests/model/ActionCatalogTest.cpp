/*
 * Checks the action catalogue: the static tables of action rows, the Bluetooth target rows rebuilt
 * from the paired hosts, the by-code and by-name maps that RebuildActionCatalog fills from both,
 * and the naming, formatting, lookup and platform-filter functions built on them. The fixture
 * writes g_PairedHosts under g_DeviceLock and then rebuilds, so each case sees maps that match the
 * hosts it set. Most cases read the maps and names through GetActionName, FormatAction and
 * FindActionByName and compare them with literal expectations. A second, parameterised suite,
 * which needs no fixture, compares every static table row by row with full expected lists.
 */
#include "model/ActionCatalog.h"

#include "device/DeviceState.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Rebuilds the catalogue for the paired hosts of each case, and again after the hosts are restored.
class ActionCatalogTest : public GlobalStateTest
{
protected:
    // The base setup runs first, then an empty host map, so every case starts from the smallest
    // target set (USB, USB Aux, Bluetooth 1 and 2, Bluetooth Aux, TV) unless it pairs hosts
    // itself.
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        SetPairedHosts({});
    }

    // Also drops any pointers into rows that a case registered on its own stack.
    void TearDown() override
    {
        GlobalStateTest::TearDown();
        RebuildActionCatalog();
    }

    // The assignment is guarded by g_DeviceLock; the inner scope releases the lock before the
    // rebuild, which then reads the new hosts and replaces both maps and the target rows.
    static void SetPairedHosts(const std::map<uint8_t, std::string>& hosts)
    {
        {
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts = hosts;
        }
        RebuildActionCatalog();
    }

    // Lists the target rows in order so a whole layout can be compared in one assertion; the end
    // row becomes "<end>" because its Name is null and cannot build a std::string.
    static std::vector<std::string> TargetNames()
    {
        std::vector<std::string> names;
        for (const ActionInfo& row : g_ActionTargets)
            names.push_back(row.Usage == 0 ? "<end>" : row.Name);
        return names;
    }
};

// Describes one static table: where its rows start, its compile-time length and how many real rows
// must precede the end row.
struct StaticTable
{
    const char* Label;
    const ActionInfo* Rows;
    size_t Extent;  // declared array size, end row included
    // Expected number of rows with a nonzero Usage, counted by the loop in the first case.
    size_t RowCount;
    ActionKind Kind;
};

// Kinds are per table: Mode and External rows are Device actions, Control rows are Consumer
// actions.
const StaticTable kStaticTables[] = {
    {"Mode", g_ModeActions, std::size(g_ModeActions), 4, ActionKind::Device},
    {"Mouse", g_MouseActions, std::size(g_MouseActions), 6, ActionKind::Mouse},
    {"External", g_ExternalActions, std::size(g_ExternalActions), 11, ActionKind::Device},
    {"Joystick", g_JoystickActions, std::size(g_JoystickActions), 48, ActionKind::Joystick},
    {"Keyboard", g_KeyboardActions, std::size(g_KeyboardActions), 115, ActionKind::Keyboard},
    {"Control", g_ControlActions, std::size(g_ControlActions), 95, ActionKind::Consumer},
};

// Walks each table up to its first zero Usage, so a table with a missing or early end row shows up
// as a wrong count rather than a read past the array.
TEST_F(ActionCatalogTest, StaticTablesHaveTheirRowsThenAnAllZeroEndRow)
{
    for (const StaticTable& table : kStaticTables)
    {
        SCOPED_TRACE(table.Label);
        size_t count = 0;
        // Usage is the end marker, so a real row with Usage 0 would cut the table short and fail
        // the count.
        while (table.Rows[count].Usage != 0)
        {
            EXPECT_EQ(table.Rows[count].Kind, table.Kind) << table.Rows[count].Name;
            ASSERT_NE(table.Rows[count].Name, nullptr);
            ++count;
        }
        EXPECT_EQ(count, table.RowCount);
        // Extent equal to RowCount + 1 proves nothing follows the end row; for Mode, std::size
        // must be 5 for 4 rows.
        EXPECT_EQ(table.Extent, table.RowCount + 1);
        // The end row must also have a null name, no kind, page 0 and no platforms, which is the
        // form of a value-initialised ActionInfo.
        const ActionInfo& end = table.Rows[count];
        EXPECT_EQ(end.Kind, ActionKind::None);
        EXPECT_EQ(end.UsagePage, 0);
        EXPECT_EQ(end.Name, nullptr);
        EXPECT_EQ(end.Platforms, 0u);
    }
}

// Names must not break the text language: no brackets, and no clash with the signal tokens.
TEST_F(ActionCatalogTest, EveryRowHasAUniqueCodeAndAUniqueNameThatTheTextLanguageCanCarry)
{
    // With slot 3 paired the largest set of Bluetooth targets (1 to 4) exists, so every possible
    // target row is checked for clashes.
    SetPairedHosts({{3, "Tablet"}});  // the most target rows
    std::set<uint32_t> codes;
    std::set<std::string> names;
    size_t rowCount = 0;
    // Counts every row it visits, so the size checks after the loops prove the maps hold exactly
    // these rows and nothing else.
    auto check = [&](const ActionInfo* rows) {
        for (const ActionInfo* row = rows; row->Usage != 0; ++row, ++rowCount)
        {
            const std::string name = row->Name;
            EXPECT_TRUE(codes.insert(GetActionCode(*row)).second) << "code of " << name;
            EXPECT_TRUE(names.insert(name).second) << name;
            // FormatAction wraps names in square brackets, so a bracket inside a name would end a
            // token early; hence "Keyboard Open Bracket and {".
            EXPECT_EQ(name.find_first_of("[]"), std::string::npos) << name;
            // Only the start of the name is checked, so a name may still contain these words
            // later.
            EXPECT_FALSE(name.starts_with("Infrared") || name.starts_with("Serial")) << name;
            EXPECT_EQ(g_ActionsByCode.at(GetActionCode(*row)), row) << name;
            EXPECT_EQ(g_ActionsByName.at(name), row) << name;
        }
    };
    for (const StaticTable& table : kStaticTables)
        check(table.Rows);
    check(g_ActionTargets.data());
    // Equal sizes together with the per-row lookups mean no two rows share a key and no stale
    // entry survives a rebuild.
    EXPECT_EQ(g_ActionsByCode.size(), rowCount);
    EXPECT_EQ(g_ActionsByName.size(), rowCount);
}

TEST_F(ActionCatalogTest, ModeNamesEndWithTheWordModeThatLiveDisplaysStrip)
{
    // The match includes the leading space, so "Scroll Mode" passes while a name ending in "XMode"
    // would not.
    for (const ActionInfo* row = g_ModeActions; row->Usage != 0; ++row)
        EXPECT_TRUE(std::string(row->Name).ends_with(" Mode")) << row->Name;
}

// One expected row, named by its exact catalogue text, with the kind, page, usage and platform
// mask it must carry.
struct Lookup
{
    const char* Name;
    ActionKind Kind;
    uint8_t Page;
    uint16_t Usage;
    uint32_t Platforms;
};

// Each case is checked four ways: the name map, the code map via MakeActionCode, GetActionName,
// and FormatAction, so the two maps and both text functions must agree on the same row.
TEST_F(ActionCatalogTest, NamesAndCodesFindTheSameRowInEveryKind)
{
    using namespace ActionPlatform;
    const Lookup cases[] = {
        {"Mouse 1 Mode", ActionKind::Device, 2, 1, 0},
        {"Scroll Mode", ActionKind::Device, 2, 5, 0},
        {"USB", ActionKind::Device, 1, 101, 0},
        {"USB Aux", ActionKind::Device, 1, 102, 0},
        {"Bluetooth 1", ActionKind::Device, 1, 1, 0},
        {"Bluetooth Aux", ActionKind::Device, 1, 51, 0},
        {"TV", ActionKind::Device, 1, 151, 0},
        {"Zero Stick and Pressure", ActionKind::Device, 3, 1, 0},
        {"Inhibit Motion Sip", ActionKind::Device, 3, 11, 0},
        {"Mouse Left Button", ActionKind::Mouse, 0x09, 1, 0},
        {"Mouse Wheel", ActionKind::Mouse, 0x01, 0x38, 0},
        {"Joystick Button 15", ActionKind::Joystick, 0x09, 15, 0},
        {"Aileron", ActionKind::Joystick, 0x02, 0xB0, 0},
        {"Landing Gear", ActionKind::Joystick, 0x02, 0xBE, 0},
        {"Rear Brake", ActionKind::Joystick, 0x02, 0xD0, 0},
        {"Keyboard a and A", ActionKind::Keyboard, 0x07, 0x04, 0},
        {"Keyboard z and Z", ActionKind::Keyboard, 0x07, 0x1D, 0},
        {"Keyboard 0 and )", ActionKind::Keyboard, 0x07, 0x27, 0},
        {"Keyboard ' and \"", ActionKind::Keyboard, 0x07, 0x34, 0},
        {"Keyboard \\ and |", ActionKind::Keyboard, 0x07, 0x31, 0},
        {"Keyboard non-US \\ and |", ActionKind::Keyboard, 0x07, 0x64, 0},
        {"Keyboard non-US # and ~", ActionKind::Keyboard, 0x07, 0x32, 0},
        {"Keyboard Open Bracket and {", ActionKind::Keyboard, 0x07, 0x2F, 0},
        {"Keyboard F12", ActionKind::Keyboard, 0x07, 0x45, 0},
        {"Keyboard F13", ActionKind::Keyboard, 0x07, 0x68, Mac | Linux},
        {"Keyboard F15", ActionKind::Keyboard, 0x07, 0x6A, Mac | Linux},
        {"Keyboard Scroll Lock", ActionKind::Keyboard, 0x07, 0x47, 0},
        {"Keyboard Power", ActionKind::Keyboard, 0x07, 0x66, Mac},
        {"Keyboard Stop", ActionKind::Keyboard, 0x07, 0x78, Android},
        {"Keyboard Right Command", ActionKind::Keyboard, 0x07, 0xE7, 0},
        {"Keypad 3 and PageDn", ActionKind::Keyboard, 0x07, 0x5B, 0},
        {"Keypad *", ActionKind::Keyboard, 0x07, 0x55, 0},
        {"Keypad - ", ActionKind::Keyboard, 0x07, 0x56, 0},
        {"Keypad =", ActionKind::Keyboard, 0x07, 0x67, Mac},
        {"Keypad ,", ActionKind::Keyboard, 0x07, 0x85, Linux | Android},
        {"Keypad )", ActionKind::Keyboard, 0x07, 0xB7, Linux | Android},
        {"Power Off", ActionKind::Consumer, 0x0C, 0x30, Linux},
        {"Brightness Up", ActionKind::Consumer, 0x0C, 0x6F, Windows},
        {"Media Select Tape", ActionKind::Consumer, 0x0C, 0x96, Linux},
        {"Media Select TV 2", ActionKind::Consumer, 0x0C, 0x97, Linux},
        {"Media Select DVR", ActionKind::Consumer, 0x0C, 0x9A, Linux | Android},
        {"Media Select VCR 2", ActionKind::Consumer, 0x0C, 0xA0, Linux},
        {"Media Play/Pause", ActionKind::Consumer, 0x0C, 0xCD, Windows | Linux | Android},
        {"Bass Boost", ActionKind::Consumer, 0x0C, 0xE5, Windows | Linux},
        {"Contacts", ActionKind::Consumer, 0x0C, 0x18D, Android},
        {"Back", ActionKind::Consumer, 0x0C, 0x224, Windows | Linux | Android},
        {"Send", ActionKind::Consumer, 0x0C, 0x28C, Linux},
    };
    for (const Lookup& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const auto byName = g_ActionsByName.find(c.Name);
        ASSERT_NE(byName, g_ActionsByName.end());
        const ActionInfo& row = *byName->second;
        EXPECT_EQ(row.Kind, c.Kind);
        EXPECT_EQ(row.UsagePage, c.Page);
        EXPECT_EQ(row.Usage, c.Usage);
        EXPECT_EQ(row.Platforms, c.Platforms);
        // Compares addresses, so the code map must hold the very row the name map found, not an
        // equal copy.
        EXPECT_EQ(g_ActionsByCode.at(MakeActionCode(c.Kind, c.Page, c.Usage)), &row);
        EXPECT_EQ(GetActionName(uint32_t(c.Kind), c.Page, c.Usage), c.Name);
        // For example "Keyboard F12" must format as "[Keyboard F12]".
        EXPECT_EQ(FormatAction(uint32_t(c.Kind), c.Page, c.Usage), std::string("[") + c.Name + "]");
    }
}

TEST_F(ActionCatalogTest, NamesMatchExactlyAndCaseSensitively)
{
    // "Keypad - " carries a trailing space in the table, so both the shorter and the longer form
    // must miss; lookup does no trimming and no case folding.
    for (const char* name : {"Keypad -", "Keypad -  ", "keyboard enter", "Keyboard Enter ", " USB", "Bluetooth 01", ""})
        EXPECT_FALSE(g_ActionsByName.contains(name)) << '"' << name << '"';
    EXPECT_TRUE(g_ActionsByName.contains("Keypad - "));
}

// The letters and digits follow the HID keyboard usages in order.
TEST_F(ActionCatalogTest, LetterAndDigitKeysFollowTheKeyboardUsages)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const std::string name = std::string("Keyboard ") + letters[i] + " and " + char(std::toupper(letters[i]));
        // Usages rise by one from 0x04, so i = 25 gives usage 0x1D and "Keyboard z and Z"; kind 2
        // is Keyboard.
        EXPECT_EQ(GetActionName(2, 0x07, 0x04 + i), name);
    }
    const std::string digits = "1234567890", shifted = "!@#$%^&*()";
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(GetActionName(2, 0x07, 0x1E + i), std::string("Keyboard ") + digits[i] + " and " + shifted[i]);
}

// The expected layouts show how many Bluetooth targets exist: the largest paired slot plus two, at
// least two and at most four, so slot 1 gives three and slots 2, 5 and 7 all give four.
TEST_F(ActionCatalogTest, TargetRowsFollowTheLargestPairedSlot)
{
    struct Case
    {
        std::map<uint8_t, std::string> Hosts;
        std::vector<std::string> Targets;
    };
    // Bluetooth Aux and TV always follow the numbered Bluetooth rows, and a single end row closes
    // each list.
    const std::vector<std::string> two = {"USB", "USB Aux", "Bluetooth 1", "Bluetooth 2", "Bluetooth Aux", "TV", "<end>"};
    const std::vector<std::string> three = {"USB", "USB Aux", "Bluetooth 1", "Bluetooth 2", "Bluetooth 3", "Bluetooth Aux", "TV", "<end>"};
    const std::vector<std::string> four = {"USB", "USB Aux", "Bluetooth 1", "Bluetooth 2", "Bluetooth 3", "Bluetooth 4",
                                           "Bluetooth Aux", "TV", "<end>"};
    const Case cases[] = {
        {{}, two},
        {{{0, "Phone"}}, two},
        {{{1, "Phone"}}, three},
        {{{0, "Phone"}, {1, "Tablet"}}, three},
        {{{2, ""}}, four},
        {{{5, "Laptop"}}, four},
        {{{7, "Laptop"}}, four},
    };
    for (const Case& c : cases)
    {
        SetPairedHosts(c.Hosts);
        // Labels each case with its largest slot, or -1 when no host is paired.
        SCOPED_TRACE(c.Hosts.empty() ? -1 : c.Hosts.rbegin()->first);
        EXPECT_EQ(TargetNames(), c.Targets);
        for (const ActionInfo& row : g_ActionTargets)
        {
            if (row.Usage == 0)
                continue;
            EXPECT_EQ(row.Kind, ActionKind::Device);
            EXPECT_EQ(row.UsagePage, uint8_t(DeviceActionPage::Target));
            EXPECT_EQ(row.Platforms, 0u);
            EXPECT_EQ(g_ActionsByName.at(row.Name), &row);
        }
        // The target rows end with a None row, so they can be registered and walked like a static
        // table.
        EXPECT_EQ(g_ActionTargets.back().Kind, ActionKind::None);
        EXPECT_EQ(g_ActionTargets.back().Name, nullptr);
    }
}

// The Bluetooth rows point into the name list; a vector would move its short strings as it grows.
TEST_F(ActionCatalogTest, BluetoothRowsPointAtTheTextsOfTheNameList)
{
    // Slot 4 gives the full four Bluetooth targets, so the name list must hold exactly four
    // strings.
    SetPairedHosts({{4, "Car"}});
    std::vector<const char*> listed;
    for (const std::string& name : g_BluetoothTargetNames)
        listed.push_back(name.c_str());
    ASSERT_EQ(listed.size(), 4u);
    for (int i = 1; i <= 4; ++i)
    {
        const ActionInfo* row = g_ActionsByCode.at(MakeActionCode(ActionKind::Device, 1, uint16_t(i)));
        // The check compares pointers, so each row's Name must be the c_str of the list entry
        // itself; any change that copies or moves those strings breaks this check.
        EXPECT_EQ(row->Name, listed[i - 1]);
        EXPECT_STREQ(row->Name, ("Bluetooth " + std::to_string(i)).c_str());
    }
}

// Pairs slot 3 to reach four targets, then drops all hosts, so two rows and their name-list
// strings must disappear from both maps.
TEST_F(ActionCatalogTest, RebuildDropsTargetRowsThatTheHostsNoLongerOffer)
{
    SetPairedHosts({{3, "Car"}});
    ASSERT_TRUE(g_ActionsByName.contains("Bluetooth 4"));
    SetPairedHosts({});
    EXPECT_FALSE(g_ActionsByName.contains("Bluetooth 3"));
    EXPECT_FALSE(g_ActionsByName.contains("Bluetooth 4"));
    EXPECT_FALSE(g_ActionsByCode.contains(MakeActionCode(ActionKind::Device, 1, 3)));
    // The name list shrinks together with the rows, to the two targets an empty host map gives.
    EXPECT_EQ(g_BluetoothTargetNames.size(), 2u);
    // Every remaining entry still names itself correctly.
    for (const auto& [name, row] : g_ActionsByName)
        EXPECT_EQ(name, row->Name);
}

// GetActionName knows Bluetooth targets 1 to 8 whether or not a row exists for them, but any other
// code must name a row in the maps.
TEST_F(ActionCatalogTest, GetActionNameNamesEveryBluetoothTargetAndOnlyKnownCodes)
{
    struct Case
    {
        uint32_t Kind, Page, Usage;
        const char* Name;
    };
    // Kind 6 is Device and page 1 is the target page, so usage 6 names "Bluetooth 6" although only
    // two targets are offered, while usage 9 and usage 0 name nothing. Page 0x107 would fit in
    // eight bits as 0x07 and alias Keyboard Enter, which is why wide values must give an empty
    // name.
    const Case cases[] = {
        {6, 1, 6, "Bluetooth 6"},  // no such row with two targets offered
        {6, 1, 8, "Bluetooth 8"},
        {6, 1, 9, ""},
        {6, 1, 51, "Bluetooth Aux"},
        {6, 1, 0, ""},
        {0, 0, 0, ""},
        {2, 0x07, 0x28, "Keyboard Enter"},
        {2, 0x07, 0x99, ""},
        {5, 1, 1, ""},
        {7, 0, 0, ""},
        // Values wider than their fields would alias other codes.
        {2, 0x107, 0x28, ""},
        {0x102, 0x07, 0x28, ""},
        {2, 0x07, 0x10028, ""},
        {6, 0x101, 1, ""},
    };
    for (const Case& c : cases)
    {
        // The stream suffix labels a failing case with its kind, page and usage.
        EXPECT_EQ(GetActionName(c.Kind, c.Page, c.Usage), c.Name) << c.Kind << "/" << c.Page << "/" << c.Usage;
        // An empty name must give an empty token rather than "[]".
        EXPECT_EQ(FormatAction(c.Kind, c.Page, c.Usage), *c.Name ? std::string("[") + c.Name + "]" : std::string());
    }
}

// A paired slot n labels Bluetooth target n + 1, so slot 0 labels Bluetooth 1 and slot 7 labels
// Bluetooth 8.
TEST_F(ActionCatalogTest, PairedHostNamesLabelBluetoothTargetsButNeverTheirTokens)
{
    // Slot 50 would line up with usage 51, yet Bluetooth Aux must stay unlabelled; the slot-7 name
    // holds bytes that are not valid UTF-8 and must be passed through unchanged.
    SetPairedHosts({{0, "Phone"}, {1, ""}, {7, "Caf\xC3\xA9 \xFF"}, {50, "Aux host"}});
    EXPECT_EQ(GetActionName(6, 1, 1), "Bluetooth 1 (Phone)");
    EXPECT_EQ(GetActionName(6, 1, 2), "Bluetooth 2");
    EXPECT_EQ(GetActionName(6, 1, 8), "Bluetooth 8 (Caf\xC3\xA9 \xFF)");  // the host's bytes as stored
    EXPECT_EQ(GetActionName(6, 1, 51), "Bluetooth Aux");
    // Tokens keep the plain name, so that they read back as the same target.
    EXPECT_EQ(FormatAction(6, 1, 1), "[Bluetooth 1]");
    EXPECT_EQ(FormatAction(6, 1, 8), "[Bluetooth 8]");

    std::string label = "USB";
    // USB is usage 101 on the target page but is not a numbered Bluetooth target, so nothing is
    // appended.
    AppendPairedHostName(6, 1, 101, label);
    EXPECT_EQ(label, "USB");
    label = "Keyboard a and A";
    AppendPairedHostName(2, 0x07, 1, label);  // usage 1 outside the target page
    EXPECT_EQ(label, "Keyboard a and A");
    label = "Bluetooth 1";
    AppendPairedHostName(6, 1, 1, label);
    EXPECT_EQ(label, "Bluetooth 1 (Phone)");
}

// Registration walks a table up to its first zero usage and writes each row into both maps, so a
// later row replaces an earlier one that shares its code or name.
TEST_F(ActionCatalogTest, RegisteringLetsTheLastRowWinAndStopsAtTheFirstZeroUsage)
{
    // The leading empty row ends the walk at once, so the keyboard row after it must never reach
    // either map.
    const ActionInfo empty[] = {{}, {ActionKind::Keyboard, 0x07, 0x99, "Never Registered", 0}, {}};
    const size_t before = g_ActionsByName.size();
    RegisterActionTable(empty);
    EXPECT_EQ(g_ActionsByName.size(), before);
    EXPECT_FALSE(g_ActionsByName.contains("Never Registered"));

    // The first row takes the code of Keyboard Enter, the second takes its name with an unrelated
    // code, so code and name now lead to different rows.
    const ActionInfo replacement[] = {{ActionKind::Keyboard, 0x07, 0x28, "Return", 0}, {ActionKind::Consumer, 0x0C, 0x7777, "Keyboard Enter", 0}, {}};
    RegisterActionTable(replacement);
    // Both rows live on this case's stack; the rebuild in TearDown replaces the maps before the
    // array goes away.
    EXPECT_EQ(g_ActionsByCode.at(MakeActionCode(ActionKind::Keyboard, 0x07, 0x28)), &replacement[0]);
    EXPECT_EQ(g_ActionsByName.at("Keyboard Enter"), &replacement[1]);
    EXPECT_EQ(GetActionName(2, 0x07, 0x28), "Return");
}

// A row with Platforms 0 is shown for every filter; otherwise it is shown when its mask and the
// filter share at least one bit.
TEST_F(ActionCatalogTest, PlatformFilterShowsUniversalRowsAndRowsSharingABit)
{
    using namespace ActionPlatform;
    const ActionInfo& everywhere = *g_ActionsByName.at("Keyboard Enter");
    const ActionInfo& keypadComma = *g_ActionsByName.at("Keypad ,");
    const ActionInfo& brightness = *g_ActionsByName.at("Brightness Up");
    // Keyboard Enter has mask 0, so it passes each single platform and the combined All filter.
    for (uint32_t filter : {Windows, Mac, Linux, Android, All})
        EXPECT_TRUE(IsActionOnPlatforms(everywhere, filter));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, Linux));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, Android));
    EXPECT_FALSE(IsActionOnPlatforms(keypadComma, Windows));
    EXPECT_FALSE(IsActionOnPlatforms(keypadComma, Mac));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, All));
    // Brightness Up carries only the Windows bit, so Linux | Android shares nothing while Windows
    // | Mac shares one bit.
    EXPECT_FALSE(IsActionOnPlatforms(brightness, Linux | Android));
    EXPECT_TRUE(IsActionOnPlatforms(brightness, Windows | Mac));
}

// A text written while more hosts were paired keeps its target although the current rows do not offer it.
TEST_F(ActionCatalogTest, TokenNamesFindEveryBluetoothTargetButNothingElseOutsideTheMaps)
{
    // An offered target is found through the name map, so the same row pointer comes back.
    const ActionInfo* offered = FindActionByName("Bluetooth 2");
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered, g_ActionsByName.at("Bluetooth 2"));

    // With two targets offered, Bluetooth 3 to 8 are absent from the maps, yet FindActionByName
    // still returns a Device row on the target page with the matching usage and plain name.
    for (uint16_t usage = 3; usage <= 8; ++usage)
    {
        const std::string name = "Bluetooth " + std::to_string(usage);
        ASSERT_FALSE(g_ActionsByName.contains(name));
        const ActionInfo* row = FindActionByName(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->Kind, ActionKind::Device);
        EXPECT_EQ(row->UsagePage, uint8_t(DeviceActionPage::Target));
        EXPECT_EQ(row->Usage, usage);
        EXPECT_STREQ(row->Name, name.c_str());
    }
    // Only the exact form "Bluetooth N" with N from 1 to 8 is accepted: no leading zero, no lower
    // case and no host suffix.
    for (const char* name : {"Bluetooth 9", "Bluetooth 0", "Bluetooth 03", "bluetooth 3", "Bluetooth 3 (Phone)", "Unknown"})
        EXPECT_EQ(FindActionByName(name), nullptr) << name;
}
}

namespace
{
// Every row of every static table as it must be, in order: a mistyped usage, page or platform mask would silently
// make a gesture send something else.
struct Row
{
    // Plain ints rather than the catalogue's own types, so each entry reads as a bare number. Kind
    // values match ActionKind: 0 None, 1 Consumer, 2 Keyboard, 3 Mouse, 4 Joystick, 6 Device.
    int Kind;
    int Page;
    int Usage;
    const char* Name;
    uint32_t Platforms;
};

// Masks as the expected lists spell them; a row with mask 0 is shown on every platform.
constexpr uint32_t W = 0x01;  // Windows
constexpr uint32_t M = 0x02;  // Mac
constexpr uint32_t L = 0x04;  // Linux
constexpr uint32_t A = 0x10;  // Android

// Page 0x02 of the Device kind; usage 4 has no row.
const std::vector<Row> ModeRows{
    {6, 0x02, 0x1, "Mouse 1 Mode", 0},
    {6, 0x02, 0x2, "Mouse 2 Mode", 0},
    {6, 0x02, 0x3, "Joystick Mode", 0},
    {6, 0x02, 0x5, "Scroll Mode", 0},
};

const std::vector<Row> MouseRows{
    {3, 0x09, 0x1, "Mouse Left Button", 0},
    {3, 0x09, 0x2, "Mouse Right Button", 0},
    {3, 0x09, 0x3, "Mouse Center Button", 0},
    {3, 0x09, 0x4, "Mouse Button 4", 0},
    {3, 0x09, 0x5, "Mouse Button 5", 0},
    {3, 0x01, 0x38, "Mouse Wheel", 0},
};

// Rows are compared by position, so this list follows the table's order, which is not sorted by
// usage (0x31 follows 0x38, and F13 to F15 sit between F12 and the arrows).
const std::vector<Row> KeyboardRows{
    {2, 0x07, 0x4, "Keyboard a and A", 0},
    {2, 0x07, 0x5, "Keyboard b and B", 0},
    {2, 0x07, 0x6, "Keyboard c and C", 0},
    {2, 0x07, 0x7, "Keyboard d and D", 0},
    {2, 0x07, 0x8, "Keyboard e and E", 0},
    {2, 0x07, 0x9, "Keyboard f and F", 0},
    {2, 0x07, 0xA, "Keyboard g and G", 0},
    {2, 0x07, 0xB, "Keyboard h and H", 0},
    {2, 0x07, 0xC, "Keyboard i and I", 0},
    {2, 0x07, 0xD, "Keyboard j and J", 0},
    {2, 0x07, 0xE, "Keyboard k and K", 0},
    {2, 0x07, 0xF, "Keyboard l and L", 0},
    {2, 0x07, 0x10, "Keyboard m and M", 0},
    {2, 0x07, 0x11, "Keyboard n and N", 0},
    {2, 0x07, 0x12, "Keyboard o and O", 0},
    {2, 0x07, 0x13, "Keyboard p and P", 0},
    {2, 0x07, 0x14, "Keyboard q and Q", 0},
    {2, 0x07, 0x15, "Keyboard r and R", 0},
    {2, 0x07, 0x16, "Keyboard s and S", 0},
    {2, 0x07, 0x17, "Keyboard t and T", 0},
    {2, 0x07, 0x18, "Keyboard u and U", 0},
    {2, 0x07, 0x19, "Keyboard v and V", 0},
    {2, 0x07, 0x1A, "Keyboard w and W", 0},
    {2, 0x07, 0x1B, "Keyboard x and X", 0},
    {2, 0x07, 0x1C, "Keyboard y and Y", 0},
    {2, 0x07, 0x1D, "Keyboard z and Z", 0},
    {2, 0x07, 0x1E, "Keyboard 1 and !", 0},
    {2, 0x07, 0x1F, "Keyboard 2 and @", 0},
    {2, 0x07, 0x20, "Keyboard 3 and #", 0},
    {2, 0x07, 0x21, "Keyboard 4 and $", 0},
    {2, 0x07, 0x22, "Keyboard 5 and %", 0},
    {2, 0x07, 0x23, "Keyboard 6 and ^", 0},
    {2, 0x07, 0x24, "Keyboard 7 and &", 0},
    {2, 0x07, 0x25, "Keyboard 8 and *", 0},
    {2, 0x07, 0x26, "Keyboard 9 and (", 0},
    {2, 0x07, 0x27, "Keyboard 0 and )", 0},
    {2, 0x07, 0x2D, "Keyboard - and _", 0},
    {2, 0x07, 0x2E, "Keyboard = and +", 0},
    {2, 0x07, 0x2F, "Keyboard Open Bracket and {", 0},
    {2, 0x07, 0x30, "Keyboard Close Bracket and }", 0},
    {2, 0x07, 0x33, "Keyboard ; and :", 0},
    {2, 0x07, 0x34, "Keyboard ' and \"", 0},
    {2, 0x07, 0x35, "Keyboard ` and ~", 0},
    {2, 0x07, 0x36, "Keyboard , and <", 0},
    {2, 0x07, 0x37, "Keyboard . and >", 0},
    {2, 0x07, 0x38, "Keyboard / and ?", 0},
    {2, 0x07, 0x31, "Keyboard \\ and |", 0},
    {2, 0x07, 0x64, "Keyboard non-US \\ and |", 0},
    {2, 0x07, 0x32, "Keyboard non-US # and ~", 0},
    {2, 0x07, 0x3A, "Keyboard F1", 0},
    {2, 0x07, 0x3B, "Keyboard F2", 0},
    {2, 0x07, 0x3C, "Keyboard F3", 0},
    {2, 0x07, 0x3D, "Keyboard F4", 0},
    {2, 0x07, 0x3E, "Keyboard F5", 0},
    {2, 0x07, 0x3F, "Keyboard F6", 0},
    {2, 0x07, 0x40, "Keyboard F7", 0},
    {2, 0x07, 0x41, "Keyboard F8", 0},
    {2, 0x07, 0x42, "Keyboard F9", 0},
    {2, 0x07, 0x43, "Keyboard F10", 0},
    {2, 0x07, 0x44, "Keyboard F11", 0},
    {2, 0x07, 0x45, "Keyboard F12", 0},
    {2, 0x07, 0x68, "Keyboard F13", M|L},
    {2, 0x07, 0x69, "Keyboard F14", M|L},
    {2, 0x07, 0x6A, "Keyboard F15", M|L},
    {2, 0x07, 0x52, "Keyboard UpArrow", 0},
    {2, 0x07, 0x51, "Keyboard DownArrow", 0},
    {2, 0x07, 0x50, "Keyboard LeftArrow", 0},
    {2, 0x07, 0x4F, "Keyboard RightArrow", 0},
    {2, 0x07, 0x49, "Keyboard Insert", 0},
    {2, 0x07, 0x4C, "Keyboard Delete", 0},
    {2, 0x07, 0x4A, "Keyboard Home", 0},
    {2, 0x07, 0x4D, "Keyboard End", 0},
    {2, 0x07, 0x4B, "Keyboard PageUp", 0},
    {2, 0x07, 0x4E, "Keyboard PageDown", 0},
    {2, 0x07, 0x28, "Keyboard Enter", 0},
    {2, 0x07, 0x29, "Keyboard Escape", 0},
    {2, 0x07, 0x2A, "Keyboard Backspace", 0},
    {2, 0x07, 0x2B, "Keyboard Tab", 0},
    {2, 0x07, 0x2C, "Keyboard Space", 0},
    {2, 0x07, 0x39, "Keyboard Caps Lock", 0},
    {2, 0x07, 0x46, "Keyboard PrintScreen", 0},
    {2, 0x07, 0x47, "Keyboard Scroll Lock", 0},
    {2, 0x07, 0x48, "Keyboard Pause", 0},
    {2, 0x07, 0x66, "Keyboard Power", M},
    {2, 0x07, 0x65, "Keyboard Menu", 0},
    {2, 0x07, 0x78, "Keyboard Stop", A},
    {2, 0x07, 0xE0, "Keyboard Left Control", 0},
    {2, 0x07, 0xE1, "Keyboard Left Shift", 0},
    {2, 0x07, 0xE2, "Keyboard Left Alt", 0},
    {2, 0x07, 0xE3, "Keyboard Left Command", 0},
    {2, 0x07, 0xE4, "Keyboard Right Control", 0},
    {2, 0x07, 0xE5, "Keyboard Right Shift", 0},
    {2, 0x07, 0xE6, "Keyboard Right Alt", 0},
    {2, 0x07, 0xE7, "Keyboard Right Command", 0},
    {2, 0x07, 0x59, "Keypad 1 and End", 0},
    {2, 0x07, 0x5A, "Keypad 2 and Down Arrow", 0},
    {2, 0x07, 0x5B, "Keypad 3 and PageDn", 0},
    {2, 0x07, 0x5C, "Keypad 4 and Left Arrow", 0},
    {2, 0x07, 0x5D, "Keypad 5", 0},
    {2, 0x07, 0x5E, "Keypad 6 and Right Arrow", 0},
    {2, 0x07, 0x5F, "Keypad 7 and Home", 0},
    {2, 0x07, 0x60, "Keypad 8 and Up Arrow", 0},
    {2, 0x07, 0x61, "Keypad 9 and PageUp", 0},
    {2, 0x07, 0x62, "Keypad 0 and Insert", 0},
    {2, 0x07, 0x63, "Keypad . and Delete", 0},
    {2, 0x07, 0x53, "Keypad Num Lock", 0},
    {2, 0x07, 0x54, "Keypad /", 0},
    {2, 0x07, 0x55, "Keypad *", 0},
    {2, 0x07, 0x56, "Keypad - ", 0},
    {2, 0x07, 0x57, "Keypad +", 0},
    {2, 0x07, 0x67, "Keypad =", M},
    {2, 0x07, 0x85, "Keypad ,", L|A},
    {2, 0x07, 0xB6, "Keypad (", L|A},
    {2, 0x07, 0xB7, "Keypad )", L|A},
    {2, 0x07, 0x58, "Keypad Enter", 0},
};

// Buttons 1 to 15 sit on page 0x09, followed by 33 controls with consecutive usages 0xB0 to 0xD0
// on page 0x02, 48 rows in all.
const std::vector<Row> JoystickRows{
    {4, 0x09, 0x1, "Joystick Button 1", 0},
    {4, 0x09, 0x2, "Joystick Button 2", 0},
    {4, 0x09, 0x3, "Joystick Button 3", 0},
    {4, 0x09, 0x4, "Joystick Button 4", 0},
    {4, 0x09, 0x5, "Joystick Button 5", 0},
    {4, 0x09, 0x6, "Joystick Button 6", 0},
    {4, 0x09, 0x7, "Joystick Button 7", 0},
    {4, 0x09, 0x8, "Joystick Button 8", 0},
    {4, 0x09, 0x9, "Joystick Button 9", 0},
    {4, 0x09, 0xA, "Joystick Button 10", 0},
    {4, 0x09, 0xB, "Joystick Button 11", 0},
    {4, 0x09, 0xC, "Joystick Button 12", 0},
    {4, 0x09, 0xD, "Joystick Button 13", 0},
    {4, 0x09, 0xE, "Joystick Button 14", 0},
    {4, 0x09, 0xF, "Joystick Button 15", 0},
    {4, 0x02, 0xB0, "Aileron", 0},
    {4, 0x02, 0xB1, "Aileron Trim", 0},
    {4, 0x02, 0xB2, "Anti-torque Control", 0},
    {4, 0x02, 0xB3, "Autopilot Enable", 0},
    {4, 0x02, 0xB4, "Chaff Release", 0},
    {4, 0x02, 0xB5, "Collective Control", 0},
    {4, 0x02, 0xB6, "Dive Brake", 0},
    {4, 0x02, 0xB7, "Electronic Countermeasures", 0},
    {4, 0x02, 0xB8, "Elevator", 0},
    {4, 0x02, 0xB9, "Elevator Trim", 0},
    {4, 0x02, 0xBA, "Rudder", 0},
    {4, 0x02, 0xBB, "Throttle", 0},
    {4, 0x02, 0xBC, "Flight Communications", 0},
    {4, 0x02, 0xBD, "Flare Release", 0},
    {4, 0x02, 0xBE, "Landing Gear", 0},
    {4, 0x02, 0xBF, "Toe Brake", 0},
    {4, 0x02, 0xC0, "Trigger", 0},
    {4, 0x02, 0xC1, "Weapons Arm", 0},
    {4, 0x02, 0xC2, "Weapons Select", 0},
    {4, 0x02, 0xC3, "Wing Flaps", 0},
    {4, 0x02, 0xC4, "Accelerator", 0},
    {4, 0x02, 0xC5, "Brake", 0},
    {4, 0x02, 0xC6, "Clutch", 0},
    {4, 0x02, 0xC7, "Shifter", 0},
    {4, 0x02, 0xC8, "Steering", 0},
    {4, 0x02, 0xC9, "Turret Direction", 0},
    {4, 0x02, 0xCA, "Barrel Elevation", 0},
    {4, 0x02, 0xCB, "Dive Plane", 0},
    {4, 0x02, 0xCC, "Ballast", 0},
    {4, 0x02, 0xCD, "Bicycle Crank", 0},
    {4, 0x02, 0xCE, "Handle Bars", 0},
    {4, 0x02, 0xCF, "Front Brake", 0},
    {4, 0x02, 0xD0, "Rear Brake", 0},
};

// Every row is on page 0x0C with a nonzero mask, so each control is shown only on the platforms
// listed for it.
const std::vector<Row> ControlRows{
    {1, 0x0C, 0x30, "Power Off", L},
    {1, 0x0C, 0x34, "Sleep", L|A},
    {1, 0x0C, 0x35, "Keyboard light", L},
    {1, 0x0C, 0x65, "Camera snapshot", L},
    {1, 0x0C, 0x6F, "Brightness Up", W},
    {1, 0x0C, 0x70, "Brightness Down", W},
    {1, 0x0C, 0x83, "Recall Last", L},
    {1, 0x0C, 0x88, "Media Select PC", L},
    {1, 0x0C, 0x89, "Media Select TV", L|A},
    {1, 0x0C, 0x8A, "Media Select Web browser", L|A},
    {1, 0x0C, 0x8C, "Media Select Phone", L|A},
    {1, 0x0C, 0x8D, "Media Select Program Guide", A},
    {1, 0x0C, 0x8E, "Media Select Video Phone", L},
    {1, 0x0C, 0x8F, "Media Select Games", L},
    {1, 0x0C, 0x90, "Media Select Messages", L},
    {1, 0x0C, 0x91, "Media Select CD", L},
    {1, 0x0C, 0x92, "Media Select VCR", L},
    {1, 0x0C, 0x93, "Media Select Tuner", L},
    {1, 0x0C, 0x96, "Media Select Tape", L},
    {1, 0x0C, 0x97, "Media Select TV 2", L},
    {1, 0x0C, 0x98, "Media Select Satellite", L},
    {1, 0x0C, 0x9A, "Media Select DVR", L|A},
    {1, 0x0C, 0x9C, "Channel Up", L|A},
    {1, 0x0C, 0x9D, "Channel Down", L|A},
    {1, 0x0C, 0xA0, "Media Select VCR 2", L},
    {1, 0x0C, 0xB0, "Media Play", W|L|A},
    {1, 0x0C, 0xB1, "Media Pause", W|L|A},
    {1, 0x0C, 0xB2, "Media Record", W|L|A},
    {1, 0x0C, 0xB3, "Media Fast Forward", W|L|A},
    {1, 0x0C, 0xB4, "Media Rewind", W|L|A},
    {1, 0x0C, 0xB5, "Media Next", W|L|A},
    {1, 0x0C, 0xB6, "Media Previous", W|L|A},
    {1, 0x0C, 0xB7, "Media Stop", W|L|A},
    {1, 0x0C, 0xB8, "Media Eject", L|A},
    {1, 0x0C, 0xBC, "Media Repeat", L},
    {1, 0x0C, 0xCD, "Media Play/Pause", W|L|A},
    {1, 0x0C, 0xD0, "Game Bar", W},
    {1, 0x0C, 0xE2, "Mute", W|L|A},
    {1, 0x0C, 0xE5, "Bass Boost", W|L},
    {1, 0x0C, 0xE9, "Volume Up", W|L|A},
    {1, 0x0C, 0xEA, "Volume Down", W|L|A},
    {1, 0x0C, 0x152, "Bass Up", W},
    {1, 0x0C, 0x153, "Bass Down", W},
    {1, 0x0C, 0x154, "Treble Up", W},
    {1, 0x0C, 0x155, "Treble Down", W},
    {1, 0x0C, 0x183, "Settings", W|L|A},
    {1, 0x0C, 0x18A, "Mail", W|L|A},
    {1, 0x0C, 0x18D, "Contacts", A},
    {1, 0x0C, 0x18E, "Calendar", A},
    {1, 0x0C, 0x191, "Finance", L},
    {1, 0x0C, 0x192, "Calculator", W|L|A},
    {1, 0x0C, 0x194, "Explorer", W|L},
    {1, 0x0C, 0x199, "Chat", L},
    {1, 0x0C, 0x19C, "Log Off", L},
    {1, 0x0C, 0x19E, "Lock", L|A},
    {1, 0x0C, 0x1A6, "Help", L},
    {1, 0x0C, 0x1A7, "Documents", L},
    {1, 0x0C, 0x1B0, "Spell Check", L},
    {1, 0x0C, 0x1B6, "Headset Hook", L|A},
    {1, 0x0C, 0x1B7, "Music", L|A},
    {1, 0x0C, 0x1BC, "Messenger", L},
    {1, 0x0C, 0x1BD, "Info", L},
    {1, 0x0C, 0x1C6, "Cortana Search", W},
    {1, 0x0C, 0x201, "New", L},
    {1, 0x0C, 0x202, "Open", L},
    {1, 0x0C, 0x203, "Close", L},
    {1, 0x0C, 0x204, "Exit", L},
    {1, 0x0C, 0x207, "Save", L},
    {1, 0x0C, 0x208, "Print", L},
    {1, 0x0C, 0x209, "Properties", L},
    {1, 0x0C, 0x21A, "Undo", L},
    {1, 0x0C, 0x21B, "Copy", L},
    {1, 0x0C, 0x21C, "Cut", L},
    {1, 0x0C, 0x21D, "Paste", L},
    {1, 0x0C, 0x21F, "Find", L},
    {1, 0x0C, 0x221, "Search", W|L|A},
    {1, 0x0C, 0x222, "Go To", L},
    {1, 0x0C, 0x223, "Home", W|L|A},
    {1, 0x0C, 0x224, "Back", W|L|A},
    {1, 0x0C, 0x225, "Forward", W|L|A},
    {1, 0x0C, 0x226, "Stop", W|L|A},
    {1, 0x0C, 0x227, "Refresh", W|L},
    {1, 0x0C, 0x228, "Previous Link", L},
    {1, 0x0C, 0x229, "Next Link", L},
    {1, 0x0C, 0x22A, "Favorites", W|L|A},
    {1, 0x0C, 0x22D, "Zoom In", L},
    {1, 0x0C, 0x22E, "Zoom Out", L},
    {1, 0x0C, 0x22F, "Zoom Full", L},
    {1, 0x0C, 0x233, "Scroll Up", L|A},
    {1, 0x0C, 0x234, "Scroll Down", L|A},
    {1, 0x0C, 0x25F, "Cancel", L},
    {1, 0x0C, 0x279, "Redo", L},
    {1, 0x0C, 0x289, "Reply", L},
    {1, 0x0C, 0x28B, "Forward Message", L},
    {1, 0x0C, 0x28C, "Send", L},
};

// Device actions on page 0x03 with usages 1 to 11 in order.
const std::vector<Row> ExternalRows{
    {6, 0x03, 0x1, "Zero Stick and Pressure", 0},
    {6, 0x03, 0x2, "LED Brightness", 0},
    {6, 0x03, 0x3, "Request Assistance", 0},
    {6, 0x03, 0x4, "Bed Head Height", 0},
    {6, 0x03, 0x5, "Bed Foot Height", 0},
    {6, 0x03, 0x6, "Room Light", 0},
    {6, 0x03, 0x7, "Reading Light", 0},
    {6, 0x03, 0x8, "Remove Device", 0},
    {6, 0x03, 0x9, "Reset", 0},
    {6, 0x03, 0xA, "Inhibit Motion Puff", 0},
    {6, 0x03, 0xB, "Inhibit Motion Sip", 0},
};

// Pairs a static table with its expected rows; Label also names the generated test.
struct TableRows
{
    const char* Label;
    const ActionInfo* Table;
    const std::vector<Row>* Expected;
};

// Takes no part in the fixture's host handling, since it reads the static arrays directly and
// never the maps.
class CatalogueRowsTest : public ::testing::TestWithParam<TableRows>
{
};

// Walks the expected list rather than the table, so a table that runs longer is caught only by the
// end-row check after the loop.
TEST_P(CatalogueRowsTest, EveryRowHasItsKindPageUsageNameAndPlatformsInOrder)
{
    const TableRows& table = GetParam();
    const std::vector<Row>& expected = *table.Expected;
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const ActionInfo& actual = table.Table[i];
        SCOPED_TRACE("row " + std::to_string(i) + " \"" + expected[i].Name + "\"");
        // Stops the case at the first early end row, before any later index reads past a short
        // table.
        ASSERT_NE(actual.Usage, 0) << "the table ends early";
        EXPECT_EQ(static_cast<int>(actual.Kind), expected[i].Kind);
        EXPECT_EQ(actual.UsagePage, expected[i].Page);
        EXPECT_EQ(actual.Usage, expected[i].Usage);
        EXPECT_STREQ(actual.Name, expected[i].Name);
        EXPECT_EQ(actual.Platforms, expected[i].Platforms);
    }
    // Index expected.size() must hold the end row; a longer table puts a real row here and fails
    // on its nonzero usage.
    const ActionInfo& end = table.Table[expected.size()];
    EXPECT_EQ(end.Usage, 0) << "the table has more rows";
    EXPECT_EQ(static_cast<int>(end.Kind), 0);
    EXPECT_EQ(end.Name, nullptr);
}

// The name generator turns each Label into the test's suffix, so labels must stay valid test-name
// characters and be unique.
INSTANTIATE_TEST_SUITE_P(StaticTables, CatalogueRowsTest,
                         ::testing::Values(TableRows{"Mode", g_ModeActions, &ModeRows},
                                           TableRows{"Mouse", g_MouseActions, &MouseRows},
                                           TableRows{"Keyboard", g_KeyboardActions, &KeyboardRows},
                                           TableRows{"Joystick", g_JoystickActions, &JoystickRows},
                                           TableRows{"Control", g_ControlActions, &ControlRows},
                                           TableRows{"External", g_ExternalActions, &ExternalRows}),
                         [](const auto& info) { return std::string(info.param.Label); });
}  // namespace

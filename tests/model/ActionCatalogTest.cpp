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

    static void SetPairedHosts(const std::map<uint8_t, std::string>& hosts)
    {
        {
            std::lock_guard lock(g_DeviceLock);
            g_PairedHosts = hosts;
        }
        RebuildActionCatalog();
    }

    static std::vector<std::string> TargetNames()
    {
        std::vector<std::string> names;
        for (const ActionInfo& row : g_ActionTargets)
            names.push_back(row.Usage == 0 ? "<end>" : row.Name);
        return names;
    }
};

struct StaticTable
{
    const char* Label;
    const ActionInfo* Rows;
    size_t Extent;  // declared array size, end row included
    size_t RowCount;
    ActionKind Kind;
};

const StaticTable kStaticTables[] = {
    {"Mode", g_ModeActions, std::size(g_ModeActions), 4, ActionKind::Device},
    {"Mouse", g_MouseActions, std::size(g_MouseActions), 6, ActionKind::Mouse},
    {"External", g_ExternalActions, std::size(g_ExternalActions), 11, ActionKind::Device},
    {"Joystick", g_JoystickActions, std::size(g_JoystickActions), 48, ActionKind::Joystick},
    {"Keyboard", g_KeyboardActions, std::size(g_KeyboardActions), 115, ActionKind::Keyboard},
    {"Control", g_ControlActions, std::size(g_ControlActions), 95, ActionKind::Consumer},
};

TEST_F(ActionCatalogTest, StaticTablesHaveTheirRowsThenAnAllZeroEndRow)
{
    for (const StaticTable& table : kStaticTables)
    {
        SCOPED_TRACE(table.Label);
        size_t count = 0;
        while (table.Rows[count].Usage != 0)
        {
            EXPECT_EQ(table.Rows[count].Kind, table.Kind) << table.Rows[count].Name;
            ASSERT_NE(table.Rows[count].Name, nullptr);
            ++count;
        }
        EXPECT_EQ(count, table.RowCount);
        EXPECT_EQ(table.Extent, table.RowCount + 1);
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
    SetPairedHosts({{3, "Tablet"}});  // the most target rows
    std::set<uint32_t> codes;
    std::set<std::string> names;
    size_t rowCount = 0;
    auto check = [&](const ActionInfo* rows) {
        for (const ActionInfo* row = rows; row->Usage != 0; ++row, ++rowCount)
        {
            const std::string name = row->Name;
            EXPECT_TRUE(codes.insert(GetActionCode(*row)).second) << "code of " << name;
            EXPECT_TRUE(names.insert(name).second) << name;
            EXPECT_EQ(name.find_first_of("[]"), std::string::npos) << name;
            EXPECT_FALSE(name.starts_with("Infrared") || name.starts_with("Serial")) << name;
            EXPECT_EQ(g_ActionsByCode.at(GetActionCode(*row)), row) << name;
            EXPECT_EQ(g_ActionsByName.at(name), row) << name;
        }
    };
    for (const StaticTable& table : kStaticTables)
        check(table.Rows);
    check(g_ActionTargets.data());
    EXPECT_EQ(g_ActionsByCode.size(), rowCount);
    EXPECT_EQ(g_ActionsByName.size(), rowCount);
}

TEST_F(ActionCatalogTest, ModeNamesEndWithTheWordModeThatLiveDisplaysStrip)
{
    for (const ActionInfo* row = g_ModeActions; row->Usage != 0; ++row)
        EXPECT_TRUE(std::string(row->Name).ends_with(" Mode")) << row->Name;
}

struct Lookup
{
    const char* Name;
    ActionKind Kind;
    uint8_t Page;
    uint16_t Usage;
    uint32_t Platforms;
};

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
        EXPECT_EQ(g_ActionsByCode.at(MakeActionCode(c.Kind, c.Page, c.Usage)), &row);
        EXPECT_EQ(GetActionName(uint32_t(c.Kind), c.Page, c.Usage), c.Name);
        EXPECT_EQ(FormatAction(uint32_t(c.Kind), c.Page, c.Usage), std::string("[") + c.Name + "]");
    }
}

TEST_F(ActionCatalogTest, NamesMatchExactlyAndCaseSensitively)
{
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
        EXPECT_EQ(GetActionName(2, 0x07, 0x04 + i), name);
    }
    const std::string digits = "1234567890", shifted = "!@#$%^&*()";
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(GetActionName(2, 0x07, 0x1E + i), std::string("Keyboard ") + digits[i] + " and " + shifted[i]);
}

TEST_F(ActionCatalogTest, TargetRowsFollowTheLargestPairedSlot)
{
    struct Case
    {
        std::map<uint8_t, std::string> Hosts;
        std::vector<std::string> Targets;
    };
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
        EXPECT_EQ(g_ActionTargets.back().Kind, ActionKind::None);
        EXPECT_EQ(g_ActionTargets.back().Name, nullptr);
    }
}

// The Bluetooth rows point into the name list; a vector would move its short strings as it grows.
TEST_F(ActionCatalogTest, BluetoothRowsPointAtTheTextsOfTheNameList)
{
    SetPairedHosts({{4, "Car"}});
    std::vector<const char*> listed;
    for (const std::string& name : g_BluetoothTargetNames)
        listed.push_back(name.c_str());
    ASSERT_EQ(listed.size(), 4u);
    for (int i = 1; i <= 4; ++i)
    {
        const ActionInfo* row = g_ActionsByCode.at(MakeActionCode(ActionKind::Device, 1, uint16_t(i)));
        EXPECT_EQ(row->Name, listed[i - 1]);
        EXPECT_STREQ(row->Name, ("Bluetooth " + std::to_string(i)).c_str());
    }
}

TEST_F(ActionCatalogTest, RebuildDropsTargetRowsThatTheHostsNoLongerOffer)
{
    SetPairedHosts({{3, "Car"}});
    ASSERT_TRUE(g_ActionsByName.contains("Bluetooth 4"));
    SetPairedHosts({});
    EXPECT_FALSE(g_ActionsByName.contains("Bluetooth 3"));
    EXPECT_FALSE(g_ActionsByName.contains("Bluetooth 4"));
    EXPECT_FALSE(g_ActionsByCode.contains(MakeActionCode(ActionKind::Device, 1, 3)));
    EXPECT_EQ(g_BluetoothTargetNames.size(), 2u);
    // Every remaining entry still names itself correctly.
    for (const auto& [name, row] : g_ActionsByName)
        EXPECT_EQ(name, row->Name);
}

TEST_F(ActionCatalogTest, GetActionNameNamesEveryBluetoothTargetAndOnlyKnownCodes)
{
    struct Case
    {
        uint32_t Kind, Page, Usage;
        const char* Name;
    };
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
        EXPECT_EQ(GetActionName(c.Kind, c.Page, c.Usage), c.Name) << c.Kind << "/" << c.Page << "/" << c.Usage;
        EXPECT_EQ(FormatAction(c.Kind, c.Page, c.Usage), *c.Name ? std::string("[") + c.Name + "]" : std::string());
    }
}

TEST_F(ActionCatalogTest, PairedHostNamesLabelBluetoothTargetsButNeverTheirTokens)
{
    SetPairedHosts({{0, "Phone"}, {1, ""}, {7, "Caf\xC3\xA9 \xFF"}, {50, "Aux host"}});
    EXPECT_EQ(GetActionName(6, 1, 1), "Bluetooth 1 (Phone)");
    EXPECT_EQ(GetActionName(6, 1, 2), "Bluetooth 2");
    EXPECT_EQ(GetActionName(6, 1, 8), "Bluetooth 8 (Caf\xC3\xA9 \xFF)");  // the host's bytes as stored
    EXPECT_EQ(GetActionName(6, 1, 51), "Bluetooth Aux");
    // Tokens keep the plain name, so that they read back as the same target.
    EXPECT_EQ(FormatAction(6, 1, 1), "[Bluetooth 1]");
    EXPECT_EQ(FormatAction(6, 1, 8), "[Bluetooth 8]");

    std::string label = "USB";
    AppendPairedHostName(6, 1, 101, label);
    EXPECT_EQ(label, "USB");
    label = "Keyboard a and A";
    AppendPairedHostName(2, 0x07, 1, label);  // usage 1 outside the target page
    EXPECT_EQ(label, "Keyboard a and A");
    label = "Bluetooth 1";
    AppendPairedHostName(6, 1, 1, label);
    EXPECT_EQ(label, "Bluetooth 1 (Phone)");
}

TEST_F(ActionCatalogTest, RegisteringLetsTheLastRowWinAndStopsAtTheFirstZeroUsage)
{
    const ActionInfo empty[] = {{}, {ActionKind::Keyboard, 0x07, 0x99, "Never Registered", 0}, {}};
    const size_t before = g_ActionsByName.size();
    RegisterActionTable(empty);
    EXPECT_EQ(g_ActionsByName.size(), before);
    EXPECT_FALSE(g_ActionsByName.contains("Never Registered"));

    const ActionInfo replacement[] = {{ActionKind::Keyboard, 0x07, 0x28, "Return", 0}, {ActionKind::Consumer, 0x0C, 0x7777, "Keyboard Enter", 0}, {}};
    RegisterActionTable(replacement);
    EXPECT_EQ(g_ActionsByCode.at(MakeActionCode(ActionKind::Keyboard, 0x07, 0x28)), &replacement[0]);
    EXPECT_EQ(g_ActionsByName.at("Keyboard Enter"), &replacement[1]);
    EXPECT_EQ(GetActionName(2, 0x07, 0x28), "Return");
}

TEST_F(ActionCatalogTest, PlatformFilterShowsUniversalRowsAndRowsSharingABit)
{
    using namespace ActionPlatform;
    const ActionInfo& everywhere = *g_ActionsByName.at("Keyboard Enter");
    const ActionInfo& keypadComma = *g_ActionsByName.at("Keypad ,");
    const ActionInfo& brightness = *g_ActionsByName.at("Brightness Up");
    for (uint32_t filter : {Windows, Mac, Linux, Android, All})
        EXPECT_TRUE(IsActionOnPlatforms(everywhere, filter));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, Linux));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, Android));
    EXPECT_FALSE(IsActionOnPlatforms(keypadComma, Windows));
    EXPECT_FALSE(IsActionOnPlatforms(keypadComma, Mac));
    EXPECT_TRUE(IsActionOnPlatforms(keypadComma, All));
    EXPECT_FALSE(IsActionOnPlatforms(brightness, Linux | Android));
    EXPECT_TRUE(IsActionOnPlatforms(brightness, Windows | Mac));
}

// A text written while more hosts were paired keeps its target although the current rows do not offer it.
TEST_F(ActionCatalogTest, TokenNamesFindEveryBluetoothTargetButNothingElseOutsideTheMaps)
{
    const ActionInfo* offered = FindActionByName("Bluetooth 2");
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered, g_ActionsByName.at("Bluetooth 2"));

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
    for (const char* name : {"Bluetooth 9", "Bluetooth 0", "Bluetooth 03", "bluetooth 3", "Bluetooth 3 (Phone)", "Unknown"})
        EXPECT_EQ(FindActionByName(name), nullptr) << name;
}
}

/*
 * Checks the g_Gestures table against rules worked out apart from it. ExpectedNames fixes the
 * order and the count of the rows, and ExpectedFor computes each row's slot and minimum
 * gestures-per-mode from its name alone. The other tests check that slots are unique and leave
 * exactly the unnamed slots free. They also check the default action texts, which rows
 * GestureExists admits for each setting, and FindGestureBySlot, including lookups that find
 * nothing.
 */
#include "model/Gestures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace
{

const char* const ExpectedNames[] = {
    "Up Edge", "Down Edge", "Left Edge", "Right Edge",
    "Mouse 1 G1", "Mouse 1 G2", "Mouse 1 G3", "Mouse 1 G4", "Mouse 1 G5", "Mouse 1 G6", "Mouse 1 G7", "Mouse 1 G8",
    "Mouse 1 G9", "Mouse 1 G10", "Mouse 1 G11", "Mouse 1 G12", "Mouse 1 Blue", "Mouse 1 Red", "Mouse 1 Green",
    "Mouse 2 G1", "Mouse 2 G2", "Mouse 2 G3", "Mouse 2 G4", "Mouse 2 G5", "Mouse 2 G6", "Mouse 2 G7", "Mouse 2 G8",
    "Mouse 2 G9", "Mouse 2 G10", "Mouse 2 G11", "Mouse 2 G12", "Mouse 2 Blue", "Mouse 2 Red", "Mouse 2 Green",
    "Joystick G1", "Joystick G2", "Joystick G3", "Joystick G4", "Joystick G5", "Joystick G6", "Joystick G7", "Joystick G8",
    "Joystick G9", "Joystick G10", "Joystick G11", "Joystick G12", "Joystick Blue", "Joystick Red", "Joystick Green",
    "TV G1", "TV G2", "TV G3", "TV G4", "TV G5", "TV G6", "TV G7", "TV G8", "TV G9", "TV G10", "TV G11", "TV G12",
    "TV Blue", "TV Red", "TV Green",
    "TV Up Band 1", "TV Up Band 2", "TV Down Band 1", "TV Down Band 2", "TV Left Band 1", "TV Left Band 2",
    "TV Right Band 1", "TV Right Band 2",
    "Up Sip G1", "Up Sip G2", "Up Sip G3", "Up Sip G4", "Up Puff G1", "Up Puff G2", "Up Puff G3", "Up Puff G4",
    "Down Sip G1", "Down Sip G2", "Down Sip G3", "Down Sip G4", "Down Puff G1", "Down Puff G2", "Down Puff G3", "Down Puff G4",
    "Left Sip G1", "Left Sip G2", "Left Sip G3", "Left Sip G4", "Left Puff G1", "Left Puff G2", "Left Puff G3", "Left Puff G4",
    "Right Sip G1", "Right Sip G2", "Right Sip G3", "Right Sip G4", "Right Puff G1", "Right Puff G2", "Right Puff G3",
    "Right Puff G4",
    "Help",
};
// Adding a gesture row without adding its name here breaks the build instead of shifting every
// later row check.
static_assert(std::size(ExpectedNames) == GestureCount);

// 6 + 14 + 14 + 14 = 48 slots: the tails of the four direction blocks after their eight sip and
// puff slots. For example, Up uses 60..67, then 68..73 are free, and the TV bands start at 74.
bool IsUnnamedSlot(uint32_t slot)
{
    return (slot >= 68 && slot <= 73) || (slot >= 90 && slot <= 103) || (slot >= 112 && slot <= 125) || (slot >= 134 && slot <= 147);
}

// The slot and minimum count a name must have, worked out from the layout rules rather than read from a list:
// modes in blocks of 15 (G1..G12, Blue, Red, Green), direction gestures in blocks of 22 (puff n at base + 2(n-1),
// sip n at base + 2n - 1), the TV bands in the Up block's slots 74..81, help 148, edges Up 149, Right 150,
// Down 151, Left 152.
struct Expected
{
    uint32_t Slot;
    uint32_t MinGestures;
};

// The name rules are tried in a fixed order. Edges and Help come first, so "Up Edge" never reaches
// the direction rule. Bands come before modes, so "TV Up Band 1" is not read as a TV mode gesture.
Expected ExpectedFor(std::string_view name)
{
    // std::stoi reads the digits starting at from and stops at the first non-digit.
    auto number = [&](std::size_t from) { return static_cast<uint32_t>(std::stoi(std::string(name.substr(from)))); };
    // Minimum setting for mode gesture Gn: G1..G2 need 2, G3..G4 need 4, G5..G8 need 8 and G9..G12
    // need 12.
    auto modeRule = [](uint32_t n) { return n <= 2 ? 2u : n <= 4 ? 4u : n <= 8 ? 8u : 12u; };

    const std::pair<std::string_view, uint32_t> edges[] = {{"Up Edge", 149}, {"Right Edge", 150}, {"Down Edge", 151}, {"Left Edge", 152}};
    for (const auto& [edge, slot] : edges)
        if (name == edge)
            return {slot, 2};
    if (name == "Help")
        return {148, 2};

    // Band n of a direction is at base + n - 1. For example, TV Left Band 2 is 80 + 2 - 1 = 81.
    const std::pair<std::string_view, uint32_t> bands[] = {{"TV Up Band ", 74}, {"TV Right Band ", 76}, {"TV Down Band ", 78}, {"TV Left Band ", 80}};
    for (const auto& [band, base] : bands)
        if (name.starts_with(band))
            return {base + number(band.size()) - 1, 2};

    // Each mode takes 15 slots from its base: G1..G12 at base..base+11, then Blue, Red and Green.
    // So TV Green is 45 + 14 = 59.
    const std::pair<std::string_view, uint32_t> modes[] = {{"Mouse 1 ", 0}, {"Mouse 2 ", 15}, {"Joystick ", 30}, {"TV ", 45}};
    for (const auto& [mode, base] : modes)
    {
        if (!name.starts_with(mode))
            continue;
        const std::string_view rest = name.substr(mode.size());
        if (rest == "Blue")
            return {base + 12, 2};
        if (rest == "Red")
            return {base + 13, 2};
        if (rest == "Green")
            return {base + 14, 2};
        // The number starts one character after the prefix, past the G. For example, Joystick G12
        // is slot 30 + 12 - 1 = 41 with minimum 12.
        const uint32_t n = number(mode.size() + 1);
        return {base + n - 1, modeRule(n)};
    }

    const std::pair<std::string_view, uint32_t> directions[] = {{"Up ", 60}, {"Right ", 82}, {"Down ", 104}, {"Left ", 126}};
    for (const auto& [direction, base] : directions)
    {
        if (!name.starts_with(direction))
            continue;
        const std::string_view rest = name.substr(direction.size());
        // The number follows the G of the rest. For Right Sip G3, the rest "Sip G3" has its G at
        // index 4, so n = 3 and the slot is 82 + 2*3 - 1 = 87 with minimum 4.
        const uint32_t n = number(direction.size() + rest.find('G') + 1);
        const uint32_t slot = rest.starts_with("Sip") ? base + 2 * n - 1 : base + 2 * (n - 1);
        return {slot, n <= 2 ? 2u : 4u};
    }
    // An unknown name fails the test, and the zero Expected returned makes the slot checks fail as
    // well.
    ADD_FAILURE() << "no layout rule for " << name;
    return {};
}

}  // namespace

TEST(GesturesTest, RowsComeInListOrder)
{
    for (std::size_t row = 0; row < GestureCount; ++row)
        EXPECT_STREQ(g_Gestures[row].Name, ExpectedNames[row]) << "row " << row;
}

TEST(GesturesTest, EverySlotAndMinimumFollowsTheLayout)
{
    for (const GestureInfo& gesture : g_Gestures)
    {
        const Expected expected = ExpectedFor(gesture.Name);
        EXPECT_EQ(gesture.Slot, expected.Slot) << gesture.Name;
        EXPECT_EQ(gesture.MinGestures, expected.MinGestures) << gesture.Name;
    }
}

TEST(GesturesTest, SlotsAreDistinctAndLeaveExactlyTheUnnamedSlotsFree)
{
    std::set<uint32_t> slots;
    for (const GestureInfo& gesture : g_Gestures)
    {
        // ActionSlotCount is 153, so every named slot must lie in 0..152.
        EXPECT_LT(gesture.Slot, ActionSlotCount) << gesture.Name;
        EXPECT_FALSE(IsUnnamedSlot(gesture.Slot)) << gesture.Name;
        EXPECT_TRUE(slots.insert(gesture.Slot).second) << "slot " << gesture.Slot << " used twice";
    }
    // 105 distinct named slots and 48 unnamed ones make up all 153.
    for (uint32_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_NE(slots.count(slot) == 1, IsUnnamedSlot(slot)) << "slot " << slot;
}

TEST(GesturesTest, DefaultActionsOfTheRowsThatHaveThem)
{
    std::map<std::string, std::string> expected = {
        {"Up Edge", "[USB]"},
        {"Down Edge", "[Reset]"},
        {"Left Edge", "[Bluetooth 1]"},
        {"Right Edge", "[Bluetooth 2]"},
        {"Mouse 1 G1", "[Mouse Right Button]"},
        {"Mouse 1 G2", "[Mouse Left Button]"},
        {"Mouse 1 G3", "[Mouse Wheel]"},
        {"Mouse 1 G4", "[Keyboard Left Command][Keyboard Left Control][Keyboard o and O]"},
    };
    // Joystick Gn defaults to Joystick Button n for all twelve mode gestures.
    for (int n = 1; n <= 12; ++n)
        expected["Joystick G" + std::to_string(n)] = "[Joystick Button " + std::to_string(n) + "]";

    for (const GestureInfo& gesture : g_Gestures)
    {
        const auto found = expected.find(gesture.Name);
        // A row that is not in the map must have an empty default.
        EXPECT_EQ(gesture.DefaultActions, found == expected.end() ? std::string() : found->second) << gesture.Name;
    }
}

TEST(GesturesTest, GesturesThatExistPerGesturesPerModeSetting)
{
    struct Case
    {
        uint32_t setting;
        std::size_t rows;
    };
    // The "R" bit of the setting byte does not change which gestures exist.
    const Case cases[] = {{2, 49}, {0x82, 49}, {4, 73}, {0x84, 73}, {8, 89}, {12, 105}, {0, 0}, {1, 0}, {3, 49}};
    for (const Case& c : cases)
    {
        std::size_t rows = 0;
        for (const GestureInfo& gesture : g_Gestures)
            rows += GestureExists(gesture, c.setting) ? 1 : 0;
        EXPECT_EQ(rows, c.rows) << "setting " << c.setting;
    }

    // Slot 74 is TV Up Band 1, slot 2 is Mouse 1 G3 and slot 41 is Joystick G12.
    const GestureInfo* tvBand = FindGestureBySlot(74);
    const GestureInfo* mouseG3 = FindGestureBySlot(2);
    const GestureInfo* joystickG12 = FindGestureBySlot(41);
    ASSERT_TRUE(tvBand && mouseG3 && joystickG12);
    EXPECT_TRUE(GestureExists(*tvBand, 2));
    // 0x82 is 2 with the R bit, which is below the minimum of 4 for Mouse 1 G3; 0x84 reaches it.
    EXPECT_FALSE(GestureExists(*mouseG3, 0x82));
    EXPECT_TRUE(GestureExists(*mouseG3, 0x84));
    EXPECT_FALSE(GestureExists(*joystickG12, 8));
    EXPECT_TRUE(GestureExists(*joystickG12, 12));
}

TEST(GesturesTest, LookupBySlot)
{
    for (const GestureInfo& gesture : g_Gestures)
        EXPECT_EQ(FindGestureBySlot(gesture.Slot), &gesture) << gesture.Name;

    const GestureInfo* rightBand = FindGestureBySlot(76);
    ASSERT_NE(rightBand, nullptr);
    EXPECT_STREQ(rightBand->Name, "TV Right Band 1");

    // Unnamed slots, 153 just past the table, and large values up to 0xFFFFFFFF must all give
    // nullptr.
    for (uint32_t slot : {68u, 70u, 73u, 90u, 125u, 147u, 153u, 255u, 0xFFFFFFFFu})
        EXPECT_EQ(FindGestureBySlot(slot), nullptr) << "slot " << slot;
}

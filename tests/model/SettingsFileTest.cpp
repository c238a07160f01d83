/*
 * Exercises the JSON settings file that DeviceSettings::Save writes and DeviceSettings::Load
 * reads. The tests cover the exact written form, round trips, which block offsets and flag bits
 * each SettingsGroup reads, conversion of unversioned files from older units, legacy keys and
 * gesture names, number and bool parsing, parser errors, read and write failures, replacement on
 * save and independence from the locale. SetUp makes a fresh temporary folder that TearDown
 * removes. The fixture's Load writes the JSON to one input file there before loading it. Expected
 * records start from a default record built under the same g_DeviceType and are compared in full
 * by ExpectSameRecord.
 */
#include "model/SettingsFile.h"

#include "device/DeviceState.h"
#include "model/ChosenFile.h"
#include "tests/support/TestSupport.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using boost::property_tree::ptree;

namespace
{

// From the build: a compiler cache may have made __FILE__ relative to another folder.
const fs::path FixtureFolder = OSTRELAN_MODEL_FIXTURES;

// Binary mode keeps CR LF and NUL bytes as they are. A file that cannot be opened reads as an
// empty string.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// caller reads or loads it.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Compares the whole record, the block byte for byte and every action slot.
void ExpectSameRecord(const DeviceSettings& actual, const DeviceSettings& expected, const std::string& context)
{
    EXPECT_EQ(HexBytes(actual.Block()), HexBytes(expected.Block())) << context;
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_EQ(actual.Actions[slot], expected.Actions[slot]) << context << ", slot " << slot;
}

// Returns a reference so that tests can both set and read the slot of the named row. An unknown
// name throws rather than touching some other slot.
std::string& ActionOf(DeviceSettings& settings, const char* gestureName)
{
    for (const GestureInfo& gesture : g_Gestures)
        if (std::string_view(gesture.Name) == gestureName)
            return settings.Actions[gesture.Slot];
    throw std::invalid_argument(gestureName);
}

// A record whose every written field is valid and differs from the defaults of every device type.
DeviceSettings Customised()
{
    DeviceSettings s;
    s.ActionDataLength = 999;
    s.IncompleteTime = 1234;
    s.ResetTime = 77;
    s.ScrollHoldTime = 2222;
    s.HelpGestureTime = 1500;
    s.GestureHoldTime = 900;
    s.RecenterTime = 321;
    s.Brightness = 55;
    s.IndependentGesturesEnabled = 1;
    s.ResetZone = 33;
    s.FullRangeOfMotion = 66;
    s.SipAndPuffGestures = 0x82;
    s.PuffLowPressure = 11;
    s.PuffHighPressure = 44;
    s.ModeSelectDeadband = 9;
    s.SipLowPressure = 12;
    s.SipHighPressure = 48;
    s.CrossRate = 200;
    s.ScrollRate = 42;
    s.AbsoluteMovementThreshold[0] = 10;
    s.AbsoluteMovementThreshold[1] = 90;
    s.PointerSpeed[0] = 3;
    s.PointerSpeed[1] = 4;
    s.PointerAcceleration[0] = 2;
    s.PointerAcceleration[1] = 5;
    s.ClickDeadband = 27;
    s.DefaultTarget = 151;
    s.ResetToDefaultsTime = 30;
    s.EdgeActivationTime = 4500;
    s.EdgeActivationDistance = 80;
    s.DefaultMode = 3;
    s.Flags = SettingsFlag::PowerBedController | SettingsFlag::SleepModeEnabled | SettingsFlag::Customized |
              SettingsFlag::ConfigurationNameStored | 0x01;
    s.PointerDeadband[0] = 7;
    s.PointerDeadband[1] = 3;
    s.InnerBandRepeatTime = 4;
    // A distinctive code that the save test searches for, to show the configuration code is never
    // written.
    std::memcpy(s.ConfigurationCode, "KBUA", 4);
    for (const GestureInfo& gesture : g_Gestures)
        s.Actions[gesture.Slot] = std::string("action of ") + gesture.Name;
    // Texts in unnamed slots, which must never reach the file.
    for (std::size_t slot : {68, 70, 100, 147})
        s.Actions[slot] = "unnamed " + std::to_string(slot);
    return s;
}

// Block offsets each group reads from a file (FullRangeOfMotion, 19, under both Stick and SipAndPuff), with the
// flag bit it reads; Actions also reads the action of every named gesture.
struct FileGroup
{
    int Group;
    std::set<std::size_t> Offsets;
    // The one flag bit the group reads from the file; 0 means none.
    uint8_t FlagBit;
};
const FileGroup FileGroups[] = {
    {SettingsGroup::General, {16}, SettingsFlag::PowerBedController},
    {SettingsGroup::Stick, {12, 13, 14, 15, 18, 19, 35, 36, 37, 38, 39, 40, 41, 45}, SettingsFlag::SleepModeEnabled},
    {SettingsGroup::SipAndPuff, {4, 5, 6, 7, 8, 9, 10, 11, 19, 21, 22, 23, 24, 25, 26, 27}, 0},
    {SettingsGroup::Mouse1, {29, 31, 33, 43}, 0},
    {SettingsGroup::Mouse2, {30, 32, 34, 44}, 0},
    {SettingsGroup::Actions, {17, 20}, 0},
};

// Reading Actions from a file without a gestures-per-mode key sets that value to 2; the cases that are not about
// actions leave the group out.
constexpr int AllButActions = SettingsGroup::All & ~SettingsGroup::Actions;

// One load check: loading Json into a default record must give a default record with Change
// applied.
struct LoadCase
{
    std::string Json;
    std::function<void(DeviceSettings&)> Change;  // what loading must do to a default record
    // Defaults to every group but Actions. Reading Actions would also set SipAndPuffGestures to 2
    // in files without that key.
    int Groups = AllButActions;
};

}  // namespace

class SettingsFileTest : public GlobalStateTest
{
protected:
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        // mkdtemp replaces the XXXXXX in place, so the buffer of pattern must be writable. A null
        // result aborts SetUp through ASSERT_NE.
        std::string pattern = (fs::temp_directory_path() / "ostrelan-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_Folder, ignored);
        GlobalStateTest::TearDown();
    }

    fs::path PathOf(const std::string& name) const { return m_Folder / name; }

    // Every call overwrites the same input file, so its path also appears in the parser error
    // messages that are checked.
    void Load(DeviceSettings& settings, const std::string& json, int groups = SettingsGroup::All)
    {
        const fs::path path = PathOf("input.pelvoro");
        WriteBytes(path, json);
        settings.Load(path, groups);
    }

    void RunLoadCases(const std::vector<LoadCase>& cases)
    {
        for (const LoadCase& c : cases)
        {
            // Both records are built under the same g_DeviceType, so they differ only by what
            // loading and Change do.
            DeviceSettings actual;
            DeviceSettings expected;
            c.Change(expected);
            Load(actual, c.Json, c.Groups);
            ExpectSameRecord(actual, expected, c.Json);
        }
    }

    // Names only, in the order the directory yields them; callers sort them before comparing two
    // or more.
    std::vector<fs::path> FolderEntries() const
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(m_Folder))
            entries.push_back(entry.path().filename());
        return entries;
    }

    fs::path m_Folder;
};

TEST_F(SettingsFileTest, DefaultsAreWrittenInTheFileForm)
{
    // None is used because the reference file was written for that type's defaults.
    g_DeviceType = DeviceType::None;
    const DeviceSettings settings;
    settings.Save(PathOf("out.pelvoro"));
    const std::string written = ReadBytes(PathOf("out.pelvoro"));

    // Pins the key order, the four-space indent, and numbers and bools written as quoted strings.
    // The reference file pins the rest.
    EXPECT_TRUE(written.starts_with("{\n    \"Version\": \"1\",\n    \"Brightness\": \"30\",\n    \"PowerBedController\": \"false\",\n"
                                    "    \"Stick\": {\n        \"ResetZone\": \"14\",\n"));
    EXPECT_EQ(written, ReadBytes(FixtureFolder / "written-defaults.pelvoro"));
}

TEST_F(SettingsFileTest, ActionsObjectHoldsTheNamedGesturesThenTheTwoActionSettings)
{
    DeviceSettings settings = Customised();
    settings.Save(PathOf("out.pelvoro"));
    std::ifstream in(PathOf("out.pelvoro"));
    ptree tree;
    boost::property_tree::read_json(in, tree);

    std::vector<std::string> keys;
    // Walks the Actions object in file order. The first GestureCount keys must be the gesture rows
    // in table order, each holding its own slot's text.
    for (const auto& [key, value] : tree.get_child("Actions"))
    {
        keys.push_back(key);
        if (keys.size() <= GestureCount)
        {
            EXPECT_EQ(value.data(), settings.Actions[g_Gestures[keys.size() - 1].Slot]);
        }
    }
    std::vector<std::string> expected;
    for (const GestureInfo& gesture : g_Gestures)
        expected.push_back(gesture.Name);
    expected.push_back("SipAndPuffGestures");
    expected.push_back("IndependentGesturesEnabled");
    EXPECT_EQ(keys, expected);
    // 0x82 is written in its text form.
    EXPECT_EQ(tree.get<std::string>("Actions.SipAndPuffGestures"), "2R");
    EXPECT_EQ(tree.get<std::string>("Actions.IndependentGesturesEnabled"), "1");
    // Slots without a gesture, the action data length, the code and the device-state flags stay out of the file.
    const std::string written = ReadBytes(PathOf("out.pelvoro"));
    EXPECT_EQ(written.find("unnamed"), std::string::npos);
    // 999 is ActionDataLength and KBUA the configuration code; neither may appear anywhere in the
    // text.
    EXPECT_EQ(written.find("999"), std::string::npos);
    EXPECT_EQ(written.find("KBUA"), std::string::npos);
}

TEST_F(SettingsFileTest, SavedRecordLoadsBackToTheSameRecord)
{
    DeviceSettings source = Customised();
    // Every character class the writer escapes or passes through.
    ActionOf(source, "Up Edge") = "[Media Play/Pause]";
    ActionOf(source, "Down Edge") = "quote \" backslash \\ slash /";
    ActionOf(source, "Help") = "line\nbreak\r\ttab\b\f and \x01\x1F\x7F";
    ActionOf(source, "TV G1") = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    // The length is given so that the string keeps the NUL and its tail.
    ActionOf(source, "TV G2") = std::string("nul\0inside", 10);
    ActionOf(source, "TV G3") = "";

    // Saving under different connected types must still load back the same values.
    for (DeviceType type : {DeviceType::None, DeviceType::PV3, DeviceType::PV4})
    {
        g_DeviceType = type;
        source.Save(PathOf("out.pelvoro"));
        DeviceSettings loaded;
        const DeviceSettings before = loaded;
        loaded.Load(PathOf("out.pelvoro"), SettingsGroup::All);

        // What the file does not hold keeps the loading record's value.
        DeviceSettings expected = source;
        expected.ActionDataLength = before.ActionDataLength;
        expected.Reserved = before.Reserved;
        std::memcpy(expected.ConfigurationCode, before.ConfigurationCode, 4);
        // The file holds only these two flags. Customized, ConfigurationNameStored and 0x01 come
        // from the loading record.
        const uint8_t written = SettingsFlag::PowerBedController | SettingsFlag::SleepModeEnabled;
        expected.Flags = static_cast<uint8_t>((source.Flags & written) | (before.Flags & ~written));
        // Slots with no gesture row keep the text of the loading record.
        for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
            if (!FindGestureBySlot(static_cast<uint32_t>(slot)))
                expected.Actions[slot] = before.Actions[slot];
        ExpectSameRecord(loaded, expected, "device type " + std::to_string(static_cast<int>(type)));
    }
}

TEST_F(SettingsFileTest, ActionTextsThatAreNotUtf8AreWrittenSoTheFileLoadsAgain)
{
    // Each invalid unit becomes one U+FFFD (EF BF BD). A truncated three-byte sequence gives one
    // replacement. The overlong C0 AF gives two, one for the bad lead byte and one for the stray
    // continuation byte. A lead byte followed by ASCII gives one, and the ASCII character is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"\xFF", "\xEF\xBF\xBD"},
        {"ok\xC3", "ok\xEF\xBF\xBD"},
        {"a\x80" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE2\x82\xAC\xF8\xC3\xA9", "\xE2\x82\xAC\xEF\xBF\xBD\xC3\xA9"},
        {"\xC3(", "\xEF\xBF\xBD("},
    };
    for (const auto& [text, expected] : cases)
    {
        DeviceSettings source;
        ActionOf(source, "Help") = text;
        source.Save(PathOf("out.pelvoro"));
        DeviceSettings loaded;
        // Loading must not throw, which shows that the writer never puts invalid UTF-8 into the
        // file.
        ASSERT_NO_THROW(loaded.Load(PathOf("out.pelvoro"), SettingsGroup::Actions));
        EXPECT_EQ(ActionOf(loaded, "Help"), expected);
    }
}

TEST_F(SettingsFileTest, EachGroupReadsItsOwnFieldsAndNothingElse)
{
    const DeviceSettings source = Customised();
    source.Save(PathOf("full.pelvoro"));

    for (const FileGroup& group : FileGroups)
    {
        DeviceSettings loaded;
        const DeviceSettings before = loaded;
        // Only one group at a time, so a field read by some other group shows up as a difference.
        loaded.Load(PathOf("full.pelvoro"), group.Group);

        DeviceSettings expected = before;
        for (std::size_t offset : group.Offsets)
            expected.Block()[offset] = source.Block()[offset];
        // Only the group's own flag bit may change; the other bits stay those of the loading
        // record.
        expected.Flags = static_cast<uint8_t>((before.Flags & ~group.FlagBit) | (source.Flags & group.FlagBit));
        // Actions also reads every named slot; unnamed slots are never read.
        if (group.Group == SettingsGroup::Actions)
            for (const GestureInfo& gesture : g_Gestures)
                expected.Actions[gesture.Slot] = source.Actions[gesture.Slot];
        ExpectSameRecord(loaded, expected, "group " + std::to_string(group.Group));
    }
}

TEST_F(SettingsFileTest, FullRangeOfMotionFromTheSipAndPuffKeyWinsWhenBothGroupsAreRead)
{
    // Version 1, so no conversion applies and only the order in which the groups are read decides
    // the value.
    const std::string json = R"({"Version": "1", "Stick": {"FullRangeOfMotion": "40"}, "SipAndPuff": {"StickFullRangeOfMotion": "60"}})";
    RunLoadCases({
        {json, [](DeviceSettings& s) { s.FullRangeOfMotion = 60; }, SettingsGroup::Stick | SettingsGroup::SipAndPuff},
        {json, [](DeviceSettings& s) { s.FullRangeOfMotion = 40; }, SettingsGroup::Stick},
        {json, [](DeviceSettings& s) { s.FullRangeOfMotion = 60; }, SettingsGroup::SipAndPuff},
    });
}

TEST_F(SettingsFileTest, FilesWithoutVersionAreConvertedFromOlderUnitsExceptForThePV3)
{
    struct Case
    {
        const char* version;  // JSON member text, or "" for none
        DeviceType type;
        uint8_t brightness;
        uint8_t crossRate;
    };
    // Conversion runs when Version is absent, "0", or a text that is not an integer such as "1.0"
    // or "one". It does not run for "1", the number 2 or "-1", and never when the type is PV3.
    const Case cases[] = {
        {"", DeviceType::PV4, 30, 156},
        {"", DeviceType::None, 30, 156},
        {"", DeviceType::YV4, 30, 156},
        {"", DeviceType::PV3, 90, 50},
        {R"("Version": "0",)", DeviceType::PV4, 30, 156},
        {R"("Version": "1.0",)", DeviceType::PV4, 30, 156},
        {R"("Version": "one",)", DeviceType::PV4, 30, 156},
        {R"("Version": "1",)", DeviceType::PV4, 90, 50},
        {R"("Version": 2,)", DeviceType::PV4, 90, 50},
        {R"("Version": "-1",)", DeviceType::PV4, 90, 50},
    };
    for (const Case& c : cases)
    {
        g_DeviceType = c.type;
        DeviceSettings settings;
        // Brightness and CrossRate both change under conversion: 90 becomes 30 and 50 becomes 156,
        // so the two values show whether it ran.
        Load(settings, std::string("{") + c.version + R"( "Brightness": "90", "SipAndPuff": {"CrossRate": "50"}})");
        EXPECT_EQ(settings.Brightness, c.brightness) << c.version << " type " << static_cast<int>(c.type);
        EXPECT_EQ(settings.CrossRate, c.crossRate) << c.version << " type " << static_cast<int>(c.type);
    }
}

TEST_F(SettingsFileTest, OlderUnitsConvertTheValueOfEachKey)
{
    // No Version key in any case below, so each file counts as old and is converted for PV4.
    g_DeviceType = DeviceType::PV4;
    RunLoadCases({
        {R"({"SipAndPuff": {"ModeSelect": {"PuffLowPressure": "20"}}})", [](DeviceSettings& s) { s.PuffLowPressure = 30; }},
        {R"({"SipAndPuff": {"ModeSelect": {"PuffHighPressure": "67"}}})", [](DeviceSettings& s) { s.PuffHighPressure = 100; }},
        // 68 x 1.5 = 102 and 171 x 1.5 = 255 (capped) are out of range, so the default stays.
        {R"({"SipAndPuff": {"ModeSelect": {"Deadband": "68"}}})", [](DeviceSettings&) {}},
        {R"({"SipAndPuff": {"ModeSelect": {"SipLowPressure": "171"}}})", [](DeviceSettings&) {}},
        {R"({"SipAndPuff": {"ModeSelect": {"SipHighPressure": "3"}}})", [](DeviceSettings& s) { s.SipHighPressure = 4; }},
        {R"({"SipAndPuff": {"CrossRate": "100"}})", [](DeviceSettings& s) { s.CrossRate = 255; }},
        {R"({"SipAndPuff": {"CrossRate": "81"}})", [](DeviceSettings& s) { s.CrossRate = 253; }},
        {R"({"Brightness": "92"})", [](DeviceSettings& s) { s.Brightness = 30; }},
        {R"({"Stick": {"RecenterTime": "500"}})", [](DeviceSettings& s) { s.RecenterTime = 200; }},
        {R"({"Stick": {"AutoZeroTime": "1"}})", [](DeviceSettings& s) { s.RecenterTime = 0; }},
        {R"({"PuffAndSip": {"ModeSelect": {"PuffLowPressure": "10"}}})", [](DeviceSettings& s) { s.PuffLowPressure = 15; }},
        // Values in no conversion rule are taken as they stand.
        {R"({"SipAndPuff": {"ScrollRate": "40", "IncompleteTime": "900"}, "Stick": {"ResetZone": "9"}})",
         [](DeviceSettings& s) { s.ScrollRate = 40; s.IncompleteTime = 900; s.ResetZone = 9; }},
        // Only the groups read are converted.
        {R"({"Brightness": "90", "Stick": {"RecenterTime": "500"}, "SipAndPuff": {"CrossRate": "50"}})",
         [](DeviceSettings& s) { s.CrossRate = 156; }, SettingsGroup::SipAndPuff},
    });
}

TEST_F(SettingsFileTest, OlderUnitsLeaveFieldsTheFileDoesNotHold)
{
    g_DeviceType = DeviceType::PV4;
    DeviceSettings settings;
    settings.Brightness = 60;
    settings.RecenterTime = 400;
    settings.PuffHighPressure = 40;
    // Only the one key in the file is converted and written; the fields set beforehand must keep
    // their values.
    Load(settings, R"({"SipAndPuff": {"ModeSelect": {"PuffLowPressure": "20"}}})");
    EXPECT_EQ(settings.PuffLowPressure, 30);
    EXPECT_EQ(settings.PuffHighPressure, 40);
    EXPECT_EQ(settings.Brightness, 60);
    EXPECT_EQ(settings.RecenterTime, 400);
}

TEST_F(SettingsFileTest, EveryLegacyKeyIsReadWhenTheCurrentOneIsMissing)
{
    // Version 1 keeps conversion out, so each legacy value arrives as written.
    auto v1 = [](const std::string& members) { return R"({"Version": "1", )" + members + "}"; };
    RunLoadCases({
        {v1(R"("Stick": {"Deadband": "12"})"), [](DeviceSettings& s) { s.ResetZone = 12; }},
        {v1(R"("Stick": {"AutoZeroTime": "300"})"), [](DeviceSettings& s) { s.RecenterTime = 300; }},
        {v1(R"("Stick": {"ExtendedGestureResetTime": "800"})"), [](DeviceSettings& s) { s.GestureHoldTime = 800; }},
        {v1(R"("Stick": {"EdgeGestureTime": "2500"})"), [](DeviceSettings& s) { s.EdgeActivationTime = 2500; }},
        {v1(R"("Stick": {"EdgeGestureThreshold": "90"})"), [](DeviceSettings& s) { s.EdgeActivationDistance = 90; }},
        {v1(R"("Stick": {"AutoResetTarget": "151"})"), [](DeviceSettings& s) { s.DefaultTarget = 151; }},
        {v1(R"("Stick": {"AutoResetMode": "3"})"), [](DeviceSettings& s) { s.DefaultMode = 3; }},
        {v1(R"("Stick": {"AutoResetTime": "15"})"), [](DeviceSettings& s) { s.ResetToDefaultsTime = 15; }},
        {v1(R"("Stick": {"ExtendedGestureSteps": "1"})"),
         [](DeviceSettings& s) { s.IndependentGesturesEnabled = 1; s.SipAndPuffGestures = 2; }, SettingsGroup::Actions},
        {v1(R"("PuffAndSip": {"ModeSelect": {"PuffLowPressure": "11"}})"), [](DeviceSettings& s) { s.PuffLowPressure = 11; }},
        {v1(R"("PuffAndSip": {"ModeSelect": {"PuffHighPressure": "44"}})"), [](DeviceSettings& s) { s.PuffHighPressure = 44; }},
        {v1(R"("PuffAndSip": {"ModeSelect": {"Deadband": "9"}})"), [](DeviceSettings& s) { s.ModeSelectDeadband = 9; }},
        {v1(R"("PuffAndSip": {"ModeSelect": {"SipLowPressure": "12"}})"), [](DeviceSettings& s) { s.SipLowPressure = 12; }},
        {v1(R"("PuffAndSip": {"ModeSelect": {"SipHighPressure": "48"}})"), [](DeviceSettings& s) { s.SipHighPressure = 48; }},
        {v1(R"("PuffAndSip": {"StickFullRangeOfMotion": "66"})"), [](DeviceSettings& s) { s.FullRangeOfMotion = 66; }},
        {v1(R"("PuffAndSip": {"CrossRate": "200"})"), [](DeviceSettings& s) { s.CrossRate = 200; }},
        {v1(R"("PuffAndSip": {"IncompleteTime": "1234"})"), [](DeviceSettings& s) { s.IncompleteTime = 1234; }},
        {v1(R"("PuffAndSip": {"ResetTime": "77"})"), [](DeviceSettings& s) { s.ResetTime = 77; }},
        {v1(R"("PuffAndSip": {"ScrollResetTime": "2222"})"), [](DeviceSettings& s) { s.ScrollHoldTime = 2222; }},
        {v1(R"("PuffAndSip": {"ScrollRate": "42"})"), [](DeviceSettings& s) { s.ScrollRate = 42; }},
        {v1(R"("PuffAndSip": {"HelpGestureTime": "1500"})"), [](DeviceSettings& s) { s.HelpGestureTime = 1500; }},
        {v1(R"("PuffAndSip": {"GesturesPerMode": "2R"})"), [](DeviceSettings& s) { s.SipAndPuffGestures = 0x82; }, SettingsGroup::Actions},
    });
}

TEST_F(SettingsFileTest, NumbersAreFoundOnlyWhenTheirWholeTextIsAnUnsignedNumberInRange)
{
    // Current key first, legacy key "Stick.Deadband" as the fallback; the default ResetZone is 14.
    struct Case
    {
        const char* current;  // JSON value, or nullptr for no key
        const char* legacy;
        uint8_t resetZone;
    };
    // Found: digits only, optionally wrapped in whitespace, a bare JSON number, and leading zeros.
    // Not found, so the legacy key is tried: any sign (-0 included), a decimal point, hex, an
    // exponent, empty text, an inner space, an object or an array. true and null with no legacy
    // key leave 14.
    const Case cases[] = {
        {nullptr, R"("12")", 12},
        {R"("20")", R"("12")", 20},
        {R"("abc")", R"("12")", 12},
        {R"("-1")", R"("12")", 12},
        {R"("-0")", R"("12")", 12},
        {R"("+20")", R"("12")", 12},
        {R"("12.0")", R"("13")", 13},
        {R"("0x10")", R"("13")", 13},
        {R"("1e1")", R"("13")", 13},
        {R"("")", R"("13")", 13},
        {R"("2 0")", R"("13")", 13},
        {R"(" 20 ")", R"("13")", 20},
        {R"("\t20\n")", R"("13")", 20},
        {R"(20)", R"("13")", 20},
        {R"("007")", nullptr, 7},
        {R"(true)", nullptr, 14},
        {R"(null)", nullptr, 14},
        {R"({"x": "20"})", R"("13")", 13},
        {R"(["20"])", R"("13")", 13},
        {R"("300")", nullptr, 14},
        {R"("256")", R"("255")", 14},  // the legacy 255 is read and then out of range
        {R"("150")", nullptr, 14},     // read, then out of range
        {R"("100")", nullptr, 100},
    };
    for (const Case& c : cases)
    {
        // Builds the Stick object from whichever of the two keys the case has.
        std::string stick;
        if (c.current)
            stick += std::string(R"("ResetZone": )") + c.current;
        if (c.legacy)
            stick += std::string(stick.empty() ? "" : ", ") + R"("Deadband": )" + c.legacy;
        DeviceSettings settings;
        Load(settings, R"({"Version": "1", "Stick": {)" + stick + "}}");
        EXPECT_EQ(settings.ResetZone, c.resetZone) << stick;
    }

    // The same rule with the limit of a uint16: RecenterTime, legacy "Stick.AutoZeroTime", default 500.
    const std::pair<const char*, uint16_t> words[] = {
        {R"("RecenterTime": "-1", "AutoZeroTime": "300")", 300},
        {R"("RecenterTime": "65536", "AutoZeroTime": "300")", 300},
        {R"("RecenterTime": "99999999999999999999", "AutoZeroTime": "300")", 300},
        {R"("RecenterTime": "60000", "AutoZeroTime": "300")", 60000},
        {R"("RecenterTime": "65535")", 500},
    };
    for (const auto& [stick, recenterTime] : words)
    {
        DeviceSettings settings;
        Load(settings, std::string(R"({"Version": "1", "Stick": {)") + stick + "}}");
        EXPECT_EQ(settings.RecenterTime, recenterTime) << stick;
    }
}

TEST_F(SettingsFileTest, FlagsAreSetOrClearedOnlyByABool)
{
    const std::pair<const char*, int> cases[] = {
        // 1 sets, 0 clears, -1 leaves the flag as it was.
        {"true", 1}, {R"("true")", 1}, {R"("1")", 1}, {R"(" 1 ")", 1}, {"1", 1},
        {"false", 0}, {R"("false")", 0}, {R"("0")", 0},
        {R"("True")", -1}, {R"("yes")", -1}, {R"("2")", -1}, {R"("")", -1}, {"null", -1}, {R"({})", -1},
    };
    for (const auto& [value, expected] : cases)
    {
        for (bool before : {false, true})
        {
            DeviceSettings settings;
            // 0x80 is a bit the file does not hold, so it must survive every load.
            settings.Flags = before ? SettingsFlag::PowerBedController | SettingsFlag::SleepModeEnabled | 0x80 : 0x80;
            // The same value goes to both flags, so a single case checks both readers.
            Load(settings, std::string(R"({"Version": "1", "PowerBedController": )") + value + R"(, "Stick": {"SleepModeEnabled": )" +
                               value + "}}");
            // -1 means the value was not a bool, so the flag keeps the value it had before the
            // load.
            const bool set = expected < 0 ? before : expected == 1;
            const uint8_t both = SettingsFlag::PowerBedController | SettingsFlag::SleepModeEnabled;
            EXPECT_EQ(settings.Flags, set ? both | 0x80 : 0x80) << value << " over " << before;
        }
    }
}

TEST_F(SettingsFileTest, ActionSettingsAndTheirLegacyKeys)
{
    RunLoadCases({
        // Neither gestures-per-mode key: the empty text gives 0, which validation turns into 2.
        {R"({"Version": "1"})", [](DeviceSettings& s) { s.SipAndPuffGestures = 2; }, SettingsGroup::Actions},
        {R"({"Actions": {"SipAndPuffGestures": "12"}, "PuffAndSip": {"GesturesPerMode": "2R"}})",
         [](DeviceSettings& s) { s.SipAndPuffGestures = 12; }, SettingsGroup::Actions},
        {R"({"PuffAndSip": {"GesturesPerMode": "8"}})", [](DeviceSettings& s) { s.SipAndPuffGestures = 8; }, SettingsGroup::Actions},
        {R"({"Actions": {"SipAndPuffGestures": "R4"}})", [](DeviceSettings& s) { s.SipAndPuffGestures = 4; }, SettingsGroup::Actions},
        {R"({"Actions": {"SipAndPuffGestures": "5"}})", [](DeviceSettings& s) { s.SipAndPuffGestures = 2; }, SettingsGroup::Actions},
        {R"({"Actions": {"IndependentGesturesEnabled": "1"}, "Stick": {"ExtendedGestureSteps": "0"}})",
         [](DeviceSettings& s) { s.IndependentGesturesEnabled = 1; s.SipAndPuffGestures = 2; }, SettingsGroup::Actions},
        // Not read unless Actions is chosen.
        {R"({"Actions": {"SipAndPuffGestures": "12", "Help": "x"}})", [](DeviceSettings&) {},
         SettingsGroup::All & ~SettingsGroup::Actions},
    });
}

TEST_F(SettingsFileTest, ActionTextsFromTheCurrentAndTheLegacySection)
{
    // Every expected record gets SipAndPuffGestures 2, because loading Actions from these files
    // sets that value.
    auto withGestures = [](DeviceSettings& s, std::function<void(DeviceSettings&)> change) {
        s.SipAndPuffGestures = 2;  // none of these files has a gestures-per-mode key
        change(s);
    };
    const std::vector<std::pair<std::string, std::function<void(DeviceSettings&)>>> cases = {
        {R"({"Gestures": {"North 0 G1": "legacy"}})", [](DeviceSettings& s) { ActionOf(s, "Up Sip G1") = "legacy"; }},
        {R"({"Gestures": {"North 0 G1": "legacy", "Up Sip G1": "plain"}})", [](DeviceSettings& s) { ActionOf(s, "Up Sip G1") = "plain"; }},
        {R"({"Gestures": {"Up Sip G1": "plain", "North 0 G1": "legacy"}})", [](DeviceSettings& s) { ActionOf(s, "Up Sip G1") = "plain"; }},
        {R"({"Gestures": {"North 0 G1": "legacy"}, "Actions": {"Up Sip G1": "current"}})",
         [](DeviceSettings& s) { ActionOf(s, "Up Sip G1") = "current"; }},
        {R"({"Gestures": {"North Sip G1": "not a legacy name", "South Edge": ""}})", [](DeviceSettings& s) { ActionOf(s, "Down Edge") = ""; }},
        {R"({"Gestures": {"TV West Band 2": "band", "East Puff G3": "puff", "Mouse 1 G4": "mouse"}})",
         [](DeviceSettings& s) {
             ActionOf(s, "TV Left Band 2") = "band";
             ActionOf(s, "Right Puff G3") = "puff";
             ActionOf(s, "Mouse 1 G4") = "mouse";
         }},
        // Keys that name no gesture are ignored; gestures the file lacks keep their text.
        {R"({"Actions": {"Sideways Edge": "x", "Joystick G13": "y", "Help": "help"}})", [](DeviceSettings& s) { ActionOf(s, "Help") = "help"; }},
        // An object is no text; a number or null is read as its text.
        {R"({"Actions": {"Up Edge": {"x": "y"}, "Down Edge": ["z"], "Help": 5, "TV G1": null}})",
         [](DeviceSettings& s) { ActionOf(s, "Help") = "5"; ActionOf(s, "TV G1") = "null"; }},
        {R"({"Actions": "not an object", "Gestures": ["North Edge"]})", [](DeviceSettings&) {}},
    };
    for (const auto& [json, change] : cases)
    {
        DeviceSettings actual;
        DeviceSettings expected;
        withGestures(expected, change);
        Load(actual, json, SettingsGroup::Actions);
        ExpectSameRecord(actual, expected, json);
    }
}

TEST_F(SettingsFileTest, LegacyGestureNames)
{
    // Direction words map North/South/West/East to Up/Down/Left/Right, and in direction gestures
    // Sip becomes 0 while Puff stays. Mode gestures, Help, and names whose direction is not a
    // whole word give "". A Sip before the direction is kept, as Sip Up Sip G1 shows.
    const std::pair<const char*, const char*> cases[] = {
        {"Up Edge", "North Edge"},          {"Right Edge", "East Edge"},      {"TV Up Band 1", "TV North Band 1"},
        {"TV Left Band 2", "TV West Band 2"}, {"Right Puff G3", "East Puff G3"}, {"Down Sip G1", "South 0 G1"},
        {"Left Sip G4", "West 0 G4"},       {"Mouse 1 G4", ""},               {"Help", ""},
        {"Up", ""},                         {"Upward Edge", ""},              {"Sip Up Sip G1", "Sip North 0 G1"},
    };
    for (const auto& [name, legacy] : cases)
        EXPECT_EQ(LegacyGestureName(name), legacy) << name;
}

TEST_F(SettingsFileTest, UnversionedFileWithLegacyKeysLoadsConvertedForAllButThePV3)
{
    // The same file with no Version is converted for PV4 but taken as written for PV3.
    for (DeviceType type : {DeviceType::PV4, DeviceType::PV3})
    {
        g_DeviceType = type;
        const bool converted = type != DeviceType::PV3;
        DeviceSettings loaded;
        loaded.Load(FixtureFolder / "unversioned-legacy-keys.pelvoro", SettingsGroup::All);

        // Fields the reference file does not hold keep their defaults. The values that differ by
        // type are the reference file's values as written for PV3 and their converted values
        // otherwise.
        DeviceSettings expected;
        expected.Brightness = converted ? 30 : 90;
        expected.Flags |= SettingsFlag::PowerBedController | SettingsFlag::SleepModeEnabled;
        expected.ResetZone = 12;
        expected.FullRangeOfMotion = 65;
        expected.ClickDeadband = 25;
        expected.RecenterTime = converted ? 200 : 500;
        expected.InnerBandRepeatTime = 3;
        expected.GestureHoldTime = 800;
        expected.EdgeActivationTime = 2500;
        expected.EdgeActivationDistance = 90;
        expected.DefaultTarget = 151;
        expected.DefaultMode = 2;
        expected.ResetToDefaultsTime = 5;
        expected.IndependentGesturesEnabled = 1;
        expected.PuffLowPressure = converted ? 30 : 20;
        expected.PuffHighPressure = converted ? 60 : 40;
        expected.ModeSelectDeadband = converted ? 6 : 4;
        expected.SipLowPressure = converted ? 24 : 16;
        expected.SipHighPressure = converted ? 75 : 50;
        expected.CrossRate = converted ? 125 : 40;
        expected.IncompleteTime = 600;
        expected.ResetTime = 40;
        expected.ScrollHoldTime = 900;
        expected.ScrollRate = 30;
        expected.HelpGestureTime = 1500;
        expected.SipAndPuffGestures = 8;
        expected.AbsoluteMovementThreshold[0] = 5;
        expected.PointerSpeed[0] = 6;
        expected.PointerAcceleration[0] = 4;
        expected.PointerDeadband[0] = 3;
        expected.AbsoluteMovementThreshold[1] = 95;
        expected.PointerSpeed[1] = 9;
        expected.PointerAcceleration[1] = 1;
        expected.PointerDeadband[1] = 4;
        ActionOf(expected, "Up Edge") = "[USB Aux]";
        ActionOf(expected, "Down Edge") = "[Reset]";
        ActionOf(expected, "Left Edge") = "";
        ActionOf(expected, "Right Edge") = "[TV]";
        ActionOf(expected, "Mouse 1 G1") = "[Mouse Left Button]";
        ActionOf(expected, "Up Sip G1") = "[Keyboard a and A]";
        ActionOf(expected, "Down Sip G2") = "[Keyboard b and B]";
        ActionOf(expected, "Right Puff G3") = "[Keyboard Enter]";
        ActionOf(expected, "TV Left Band 2") = "[Volume Down]";
        ActionOf(expected, "Help") = "Help me";
        ExpectSameRecord(loaded, expected, "device type " + std::to_string(static_cast<int>(type)));
    }
}

TEST_F(SettingsFileTest, UnversionedFileWithCurrentKeysLoadsConverted)
{
    g_DeviceType = DeviceType::PV4;
    DeviceSettings loaded;
    // No Version, so the current keys are converted for PV4 as well.
    loaded.Load(FixtureFolder / "unversioned-current-keys.pelvoro", SettingsGroup::All);

    DeviceSettings expected;
    expected.Brightness = 20;
    expected.ResetZone = 20;
    expected.RecenterTime = 400;
    expected.PuffLowPressure = 45;
    expected.SipHighPressure = 90;
    expected.CrossRate = 200;
    expected.SipAndPuffGestures = 12;
    expected.IndependentGesturesEnabled = 1;
    ActionOf(expected, "Up Edge") = "[Bluetooth 4]";
    ActionOf(expected, "Down Sip G1") = "[Keyboard Escape]";
    // This text comes from the legacy Gestures section, because Actions has no Help key.
    ActionOf(expected, "Help") = "from the legacy section";
    ExpectSameRecord(loaded, expected, "unversioned current keys");
}

TEST_F(SettingsFileTest, FileWrittenOnWindowsLoadsLikeTheSameFileWithPlainLineEnds)
{
    const std::string plain = ReadBytes(FixtureFolder / "version1-escapes.pelvoro");
    // A UTF-8 byte-order mark goes in front, and each line feed becomes CR LF.
    std::string windows = "\xEF\xBB\xBF";
    for (char c : plain)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);

    for (const std::string& text : {plain, windows})
    {
        g_DeviceType = DeviceType::PV4;
        DeviceSettings loaded;
        Load(loaded, text);
        DeviceSettings expected;
        expected.Brightness = 45;
        expected.RecenterTime = 750;
        expected.Flags |= SettingsFlag::SleepModeEnabled;
        expected.CrossRate = 64;
        expected.SipAndPuffGestures = 0x82;
        ActionOf(expected, "Up Edge") = "[Media Play/Pause]";
        ActionOf(expected, "Help") = "Caf\xC3\xA9 \"ol\xC3\xA9\"\r\n\ttab";
        // The context tells the two variants apart by length.
        ExpectSameRecord(loaded, expected, text.size() == plain.size() ? "LF" : "CR LF with byte-order mark");
    }
}

TEST_F(SettingsFileTest, BadFilesFailWithTheReadersMessageNamingTheFileAndChangeNothing)
{
    // Far past any nesting limit, so this checks that the reader refuses deep input with an error.
    const std::string deep(100000, '[');
    const std::string saved = FormatSettingsText(Customised());
    // One object plus levels - 1 arrays makes levels levels of nesting. nested(65) is refused and
    // nested(64) accepted, so the limit is 64.
    auto nested = [](int levels) {
        std::string text = "{\"a\": ";
        for (int i = 1; i < levels; ++i)
            text += "[";
        for (int i = 1; i < levels; ++i)
            text += "]";
        return text + "}";
    };
    const std::pair<std::string, std::string> cases[] = {
        {"", "(1): expected value"},
        {"garbage", "(1): expected value"},
        {"{\n  \"Brightness\": \"40\"\n", "(3): expected '}' or ','"},
        {R"({"Brightness" "40"})", "(1): expected ':'"},
        {R"({"Brightness": "40"} x)", "(1): garbage after data"},
        {R"({40: 1})", "(1): expected key string"},
        {R"({"Brightness": [1, 2})", "(1): expected ']' or ','"},
        {"{\"Brightness\": \"\xFF\"}", "(1): invalid code sequence"},
        {R"({"Help": "\q"})", "(1): invalid escape sequence"},
        {R"({"Help": "abc)", "(1): unterminated string"},
        {saved.substr(0, saved.find(R"("55")") + 2), "(3): unterminated string"},
        {deep, "(1): nesting too deep"},
        {"{\"a\":\n" + deep, "(2): nesting too deep"},
        // A leading 0xEF is taken for a byte-order mark and its three bytes skipped, quote or not.
        {"\xEF\"x" + deep, "(1): nesting too deep"},
        {nested(65), "(1): nesting too deep"},
        // JSON, but not the one object a settings file is.
        {R"([{"Brightness": "40"}])", "(1): expected object"},
        {"\n  \"40\"", "(2): expected object"},
        {"40", "(1): expected object"},
        {"\xEF\xBB\xBFtrue", "(1): expected object"},
    };
    for (const auto& [text, message] : cases)
    {
        DeviceSettings settings = Customised();
        const DeviceSettings before = settings;
        try
        {
            Load(settings, text);
            // Reaching this line means the bad text loaded.
            ADD_FAILURE() << "loaded: " << text.substr(0, 80);
        }
        catch (const boost::property_tree::json_parser_error& error)
        {
            // The parser's line and text, after the name of the file.
            EXPECT_EQ(std::string(error.what()), PathOf("input.pelvoro").string() + message) << text.substr(0, 80);
        }
        // The record must be unchanged after each failed load, even when the error came late in
        // the file.
        ExpectSameRecord(settings, before, text.substr(0, 80));
    }

    // Nesting up to the limit, and brackets inside strings, are no reason to refuse a file.
    DeviceSettings settings;
    EXPECT_NO_THROW(Load(settings, nested(64)));
    // 10000 brackets inside a string do not count as nesting.
    EXPECT_NO_THROW(Load(settings, R"({"Actions": {"Help": ")" + std::string(10000, '[') + R"("}})"));
    EXPECT_EQ(ActionOf(settings, "Help"), std::string(10000, '['));
}

TEST_F(SettingsFileTest, WhatCannotBeReadSaysWhyAndChangesNothing)
{
    DeviceSettings settings = Customised();
    const DeviceSettings before = settings;
    WriteBytes(PathOf("huge.pelvoro"), "");
    // A sparse file one byte past g_MaxSettingsFileSize, so the size check fails without writing
    // megabytes.
    fs::resize_file(PathOf("huge.pelvoro"), g_MaxSettingsFileSize + 1);
    const std::pair<fs::path, std::string> cases[] = {
        {PathOf("missing.pelvoro"), "No such file or directory"},
        {m_Folder, "Is a directory"},
        {"/dev/zero", "Not a regular file"},
        {PathOf("huge.pelvoro"), "File too large (more than 4 MiB)"},
    };
    for (const auto& [path, cause] : cases)
    {
        try
        {
            settings.Load(path, SettingsGroup::All);
            ADD_FAILURE() << "loaded " << path;
        }
        catch (const FileError& error)
        {
            EXPECT_EQ(std::string(error.what()), "The file \"" + path.string() + "\" could not be read: " + cause + ".");
        }
    }
    // None of the four failures may change the record.
    ExpectSameRecord(settings, before, "unreadable file");
}

TEST_F(SettingsFileTest, SaveThatCannotWriteThrowsAndKeepsTheFileThatWasThere)
{
    const DeviceSettings settings = Customised();
    // The error must carry the path as given and a message of the form "could not be written:
    // cause."
    auto expectWriteError = [&](const fs::path& path, const std::string& cause) {
        try
        {
            settings.Save(path);
            ADD_FAILURE() << "saved " << path;
        }
        catch (const FileError& error)
        {
            EXPECT_EQ(error.Path(), path);
            EXPECT_EQ(std::string(error.what()), "The file \"" + path.string() + "\" could not be written: " + cause + ".");
        }
    };

    // Opening fails when the parent folder does not exist, when the parent is a plain file, or
    // when the target is a folder.
    expectWriteError(PathOf("no such folder") / "out.pelvoro", "No such file or directory");
    WriteBytes(PathOf("plain file"), "x");
    expectWriteError(PathOf("plain file") / "out.pelvoro", "Not a directory");
    fs::create_directory(PathOf("a folder"));
    expectWriteError(PathOf("a folder"), "Is a directory");

    // A disk that fills up part way: the file-size limit makes the write fail after 100 bytes.
    WriteBytes(PathOf("good.pelvoro"), "the earlier export");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    expectWriteError(PathOf("good.pelvoro"), "File too large");
    // The limit and the handler are restored before the checks, so later writes in this process
    // are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // The old content must be intact, so the failed save cannot have written into the file in
    // place.
    EXPECT_EQ(ReadBytes(PathOf("good.pelvoro")), "the earlier export");

    // No temporary file is left behind by any of the failures.
    std::vector<fs::path> entries = FolderEntries();
    // Sorted because directory order is not specified.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<fs::path>{"a folder", "good.pelvoro", "plain file"}));
}

// The file is replaced by renaming a new one over it, which the folder allows whatever the file's own rights;
// a file the user may not write must still refuse the export, as opening it for writing would.
TEST_F(SettingsFileTest, SaveLeavesAFileTheUserMayNotWrite)
{
    const fs::path path = PathOf("protected.pelvoro");
    WriteBytes(path, "the earlier export");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Opening the folder to everyone means only the file's own rights can make the save fail.
    fs::permissions(m_Folder, fs::perms::all);  // anyone may create files beside it

    // Root may write any file, so the save runs as an ordinary user in a child process.
    const DeviceSettings settings = Customised();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // setgid must come before setuid, because once it drops root the process can no longer
        // change its group.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        try
        {
            settings.Save(path);
            // _exit ends the forked copy without running the test framework's cleanup a second
            // time.
            _exit(11);  // saved
        }
        catch (const FileError& error)
        {
            _exit(std::string(error.what()) == "The file \"" + path.string() + "\" could not be written: Permission denied."
                      ? 0
                      : 12);
        }
        catch (...)
        {
            _exit(13);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit code says which path the child took.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no ordinary user, 11: saved, 12: another message, 13: another exception";
    EXPECT_EQ(ReadBytes(path), "the earlier export");
    // The refused save leaves no temporary file beside the protected one.
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"protected.pelvoro"});
}

TEST_F(SettingsFileTest, SaveReplacesAnExistingFileKeepingItsAccessRights)
{
    const fs::path path = PathOf("out.pelvoro");
    // The old file is larger than the new text, so any leftover tail would show in the comparison.
    WriteBytes(path, std::string(20000, 'x'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

    const DeviceSettings settings = Customised();
    settings.Save(path);

    EXPECT_EQ(ReadBytes(path), FormatSettingsText(settings));
    // The rights set on the old file are expected on the replacement as well.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"out.pelvoro"});
}

TEST_F(SettingsFileTest, SaveWritesThroughASymbolicLink)
{
    fs::create_directory(PathOf("real"));
    WriteBytes(PathOf("real") / "target.pelvoro", "old");
    fs::create_symlink(PathOf("real") / "target.pelvoro", PathOf("link.pelvoro"));

    const DeviceSettings settings = Customised();
    settings.Save(PathOf("link.pelvoro"));

    // The link itself must remain; only the file it points to gets the new text.
    EXPECT_TRUE(fs::is_symlink(PathOf("link.pelvoro")));
    EXPECT_EQ(ReadBytes(PathOf("real") / "target.pelvoro"), FormatSettingsText(settings));
}

TEST_F(SettingsFileTest, NumbersAreWrittenAndReadAlikeWhateverTheGlobalLocale)
{
    // A facet with '.' as the thousands separator, groups of three digits, and ',' as the decimal
    // point. If the settings code used the global locale, it would write 4500 as 4.500 and read
    // "1.500" as 1500.
    struct Grouping : std::numpunct<char>
    {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet; the old global locale is kept so it can be restored.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));

    DeviceSettings settings;
    settings.EdgeActivationTime = 4500;
    const std::string text = FormatSettingsText(settings);
    DeviceSettings loaded;
    // "1.500" must not be read as 1500 through the grouping, so GestureHoldTime keeps its default.
    Load(loaded, R"({"Version": "1", "Stick": {"EdgeActivationTime": "2500", "GestureHoldTime": "1.500"}})");

    // Restored before the checks, so a failing check leaves later tests on the previous locale.
    std::locale::global(previous);
    EXPECT_NE(text.find(R"("EdgeActivationTime": "4500")"), std::string::npos);
    // 1000 is the default of GestureHoldTime, which the record keeps.
    EXPECT_NE(text.find(R"("GestureHoldTime": "1000")"), std::string::npos);
    EXPECT_EQ(loaded.EdgeActivationTime, 2500);
    EXPECT_EQ(loaded.GestureHoldTime, 1000);
}

/*
 * Checks the configuration table and what each configuration writes into a settings record. The
 * table tests pin each row's code, name and initialiser, the owner letters, and lookup by a
 * NUL-padded four-character code. ExpectedConfigurations then gives, per code, the settings-block
 * fields and gesture action texts that running the initialiser on a default record must produce,
 * with every other byte and slot left at its default. Further tests walk every row up to the
 * null-code terminator and check that its texts parse into catalogue tokens only, that they
 * survive a save and load, and that the built-in television signals hold their exact Pronto words.
 */
#include "model/Configurations.h"

#include "device/DeviceState.h"
#include "model/ActionCatalog.h"
#include "model/ActionText.h"
#include "model/DeviceSettings.h"
#include "model/Gestures.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::Matcher;
using ::testing::StartsWith;

namespace
{
// A configuration code laid out as the device carries it: NUL-padded, unterminated at 4 characters.
struct CodeField
{
    // Zero-initialised, so a code shorter than four characters is NUL-padded, and a four-character
    // code fills the field with no terminator.
    char Value[4] = {};
};

CodeField MakeCode(std::string_view text)
{
    CodeField code;
    // Copies at most four characters: "KBUX" fills the field, and a longer text would be cut to
    // its first four.
    std::memcpy(code.Value, text.data(), std::min<size_t>(text.size(), sizeof code.Value));
    return code;
}

// Finds the gesture's slot by its name in g_Gestures. An unknown name records a failure and
// returns 0 only so the caller can go on.
uint32_t SlotOf(std::string_view gesture)
{
    for (const GestureInfo& row : g_Gestures)
    {
        if (gesture == row.Name)
            return row.Slot;
    }
    ADD_FAILURE() << "no gesture is named " << gesture;
    return 0;
}

// Gesture name and what its action text must be; a later entry for the same gesture replaces an earlier one.
using ActionExpectations = std::vector<std::pair<std::string, Matcher<const std::string&>>>;

// Concatenates in the given order. Because later entries replace earlier ones for the same
// gesture, the order of the parts decides which text wins.
ActionExpectations Join(std::initializer_list<ActionExpectations> parts)
{
    ActionExpectations joined;
    for (const ActionExpectations& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Matches a signal text with the given name, a repeat time of 0 and the three header words that
// every built-in television signal starts with; TelevisionCodeTest checks the full words.
Matcher<const std::string&> InfraredNamed(const std::string& name)
{
    return AllOf(StartsWith("[Infrared|" + name + "|0|0000 006D 0000 "), EndsWith("]"));
}

const ActionExpectations kHelpRequest = {{"Help", Eq("[Request Assistance]")}};

const ActionExpectations kBedControl = {
    {"Down Sip G1", Eq("[Reading Light]")},   {"Down Sip G2", Eq("[Room Light]")},
    {"Left Sip G1", Eq("[Bed Head Height]")}, {"Left Sip G2", Eq("[Bed Head Height]")},
    {"Right Sip G1", Eq("[Bed Foot Height]")}, {"Right Sip G2", Eq("[Bed Foot Height]")},
};

// Gesture and signal name of each television remote-control action.
const std::pair<const char*, const char*> kTVSignals[] = {
    {"TV G1", "Back"},           {"TV G2", "Enter(OK)"},     {"TV Up Band 1", "Up"},
    {"TV Down Band 1", "Down"},  {"TV Left Band 1", "Left"}, {"TV Left Band 2", "Exit"},
    {"TV Right Band 1", "Right"}, {"TV Right Band 2", "Guide"}, {"Up Sip G2", "Power TV"},
};

// Builds one expectation per kTVSignals entry, so the television gestures and signal names are
// listed once for both this and the header test.
ActionExpectations TVRemote()
{
    ActionExpectations expectations;
    for (const auto& [gesture, name] : kTVSignals)
        expectations.emplace_back(gesture, InfraredNamed(name));
    return expectations;
}

// The edges and the twelve joystick gestures that KPSL sets to empty text.
ActionExpectations SimpleLGEmptied()
{
    ActionExpectations expectations = {{"Up Edge", Eq("")}, {"Left Edge", Eq("")}, {"Right Edge", Eq("")}};
    for (int button = 1; button <= 12; ++button)
        expectations.emplace_back("Joystick G" + std::to_string(button), Eq(""));
    return expectations;
}

constexpr uint8_t USB = 101;
constexpr uint8_t USBAux = 102;
constexpr uint8_t Bluetooth1 = 1;
constexpr uint8_t TV = 151;

// What a configuration leaves in a record that held the model defaults (target USB, "4R", help off,
// independent gestures off, no inner-band repeat, no bed controller); everything else stays default.
struct ExpectedConfiguration
{
    const char* Code;
    uint8_t DefaultTarget;
    uint8_t SipAndPuffGestures;
    uint16_t HelpGestureTime;
    uint8_t IndependentGesturesEnabled;
    uint8_t InnerBandRepeatTime;
    // Whether the configuration must set SettingsFlag::PowerBedController.
    bool PowerBedController;
    // Gestures whose slots must hold the given text; every slot not named here must keep its
    // default.
    ActionExpectations Actions;
};

// One entry per table row, in table order. Rows that share an initialiser expect the same changes:
// NPU matches DA, KA matches KPU, KB matches KPB, KC matches KBU and KD matches KBB.
std::vector<ExpectedConfiguration> ExpectedConfigurations()
{
    const ActionExpectations joystick = {{"Right Edge", Eq("[Joystick Mode]")},
                                         {"Joystick Blue", Eq("[Inhibit Motion Puff]")},
                                         {"Joystick Red", Eq("[Inhibit Motion Sip]")},
                                         {"Down Puff G2", Eq("[USB]")}};
    const ActionExpectations test = {{"Right Edge", Eq("[TV]")},
                                     {"Down Edge", Eq("[Reset]")},
                                     {"Up Edge", Eq("[Reset]")},
                                     {"Up Sip G1", Eq("[Reading Light]")},
                                     {"Up Sip G2", Eq("[Room Light]")}};
    // In row T the test texts come last in the Join. Their [Room Light] for Up Sip G2 therefore
    // replaces the Power TV signal that TVRemote sets for that gesture.
    return {
        {"JOY", USB, 0x84, 0, 1, 0, false, joystick},
        {"DA", USB, 0x84, 0, 0, 0, false, {}},
        {"KPU", USB, 0x82, 1000, 0, 0, false, kHelpRequest},
        {"KPB", Bluetooth1, 0x82, 1000, 0, 0, false, kHelpRequest},
        {"KPTL", TV, 0x82, 1000, 1, 4, false, Join({kHelpRequest, TVRemote()})},
        {"KBU", USB, 0x82, 1000, 1, 0, true, Join({kHelpRequest, kBedControl})},
        {"KBUA", USBAux, 0x82, 1000, 1, 0, true, Join({kHelpRequest, kBedControl, {{"Up Edge", Eq("[USB Aux]")}}})},
        {"KBB", Bluetooth1, 0x82, 1000, 1, 0, true, Join({kHelpRequest, kBedControl})},
        {"KBTL", TV, 0x82, 1000, 1, 4, true, Join({kHelpRequest, kBedControl, TVRemote()})},
        {"KPSL", TV, 0x82, 1000, 1, 4, false, Join({kHelpRequest, SimpleLGEmptied(), TVRemote()})},
        {"NPU", USB, 0x84, 0, 0, 0, false, {}},
        {"NPB", Bluetooth1, 0x84, 0, 0, 0, false, {}},
        {"NBU", USB, 0x84, 0, 1, 0, true, kBedControl},
        {"NBB", Bluetooth1, 0x84, 0, 1, 0, true, kBedControl},
        {"T", USB, 0x84, 1000, 1, 4, false, Join({kHelpRequest, kBedControl, TVRemote(), test})},
        {"KA", USB, 0x82, 1000, 0, 0, false, kHelpRequest},
        {"KB", Bluetooth1, 0x82, 1000, 0, 0, false, kHelpRequest},
        {"KC", USB, 0x82, 1000, 1, 0, true, Join({kHelpRequest, kBedControl})},
        {"KD", Bluetooth1, 0x82, 1000, 1, 0, true, Join({kHelpRequest, kBedControl})},
    };
}

// Throws instead of returning null, so a code missing from the table stops the test with that code
// in the message.
const Configuration& RowOf(std::string_view code)
{
    const Configuration* row = FindConfiguration(MakeCode(code).Value);
    if (row == nullptr)
        throw std::logic_error("no configuration has the code " + std::string(code));
    return *row;
}

// Runs the row's initialiser on a default-constructed record, the state every expectation is
// measured against.
DeviceSettings Configured(const Configuration& row)
{
    DeviceSettings settings;
    row.Initialize(settings);
    return settings;
}

// Compares every byte of the settings block and every action slot, so each difference is reported
// with its position.
void ExpectEqualRecords(const DeviceSettings& actual, const DeviceSettings& expected)
{
    for (size_t i = 0; i < DeviceSettings::BlockSize; ++i)
        EXPECT_EQ(actual.Block()[i], expected.Block()[i]) << "block byte " << i;
    for (size_t slot = 0; slot < ActionSlotCount; ++slot)
        EXPECT_EQ(actual.Actions[slot], expected.Actions[slot]) << "slot " << slot;
}

class ConfigurationsTest : public GlobalStateTest
{
protected:
    void SetUp() override
    {
        GlobalStateTest::SetUp();
        g_DeviceType = DeviceType::None;
    }
};
}  // namespace

// Initialisers are compared as function pointers, which also fixes which rows share one: NPU uses
// the Drellow AAC Standard initialiser, and KA to KD reuse KSV ones.
TEST(ConfigurationsTableTest, RowsHaveTheirCodesNamesAndInitialisersInSearchOrder)
{
    const Configuration expected[] = {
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
    };
    // The table holds exactly one row more than expected: the terminator checked below.
    static_assert(std::size(expected) + 1 == std::size(g_Configurations));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].Code);
        EXPECT_STREQ(g_Configurations[i].Code, expected[i].Code);
        EXPECT_STREQ(g_Configurations[i].Name, expected[i].Name);
        EXPECT_EQ(g_Configurations[i].Initialize, expected[i].Initialize);
    }
    // The terminator row is all null; loops over g_Configurations stop at its null Code.
    const Configuration& end = g_Configurations[std::size(expected)];
    EXPECT_EQ(end.Code, nullptr);
    EXPECT_EQ(end.Name, nullptr);
    EXPECT_EQ(end.Initialize, nullptr);
}

// The owner letters end with a row whose Letter is 0 and whose Name is null.
TEST(ConfigurationsTableTest, LettersNameTheOwnersAndEndWithAZeroRow)
{
    const ConfigurationLetter expected[] = {
        {'J', "Joystick"}, {'D', "Drellow AAC"}, {'K', "Kestavian"}, {'N', "Norvanter"}, {'T', "Test"},
    };
    static_assert(std::size(expected) + 1 == std::size(g_ConfigurationLetters));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(g_ConfigurationLetters[i].Letter, expected[i].Letter) << "row " << i;
        EXPECT_STREQ(g_ConfigurationLetters[i].Name, expected[i].Name) << "row " << i;
    }
    EXPECT_EQ(g_ConfigurationLetters[std::size(expected)].Letter, 0u);
    EXPECT_EQ(g_ConfigurationLetters[std::size(expected)].Name, nullptr);
}

// Codes compare over the whole four-character field. "KBU" is NUL-padded and so differs from
// "KBUA", and "TX" differs from "T" in its second character. An empty code finds no row.
TEST(ConfigurationsTableTest, ACodeSelectsTheFirstRowWithExactlyThatCode)
{
    struct Case
    {
        const char* Code;
        const char* Name;  // nullptr: no row
    };
    const Case cases[] = {
        {"KA", "KSV USB KRS"},
        {"KBUA", "KSV Bed USB Aux"},  // four characters, no NUL
        {"KBU", "KSV Bed USB"},       // not taken for its longer neighbour
        {"T", "Test"},
        {"NPU", "Norvanter Portable USB"},
        {"TX", nullptr},  // begins with a code but is longer
        {"KBUX", nullptr},
        {"kbu", nullptr},  // codes are case-sensitive
        {"", nullptr},
        {"ZZZZ", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        const Configuration* row = FindConfiguration(MakeCode(c.Code).Value);
        if (c.Name == nullptr)
            EXPECT_EQ(row, nullptr);  // not the end row either
        else
            EXPECT_STREQ(row != nullptr ? row->Name : "(none)", c.Name);
    }
}

// The owner is chosen by the first character alone, so any K code belongs to Kestavian, and an
// unlisted first letter finds none.
TEST(ConfigurationsTableTest, TheOwnerFollowsTheFirstLetterOfTheCode)
{
    struct Case
    {
        const char* Code;
        const char* Owner;  // nullptr: none
    };
    const Case cases[] = {
        {"KBUA", "Kestavian"}, {"JOY", "Joystick"}, {"DA", "Drellow AAC"}, {"NBB", "Norvanter"},
        {"T", "Test"},         {"X", nullptr},      {"XYZW", nullptr},     {"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Code);
        const ConfigurationLetter* owner = FindConfigurationOwner(MakeCode(c.Code).Value);
        if (c.Owner == nullptr)
            EXPECT_EQ(owner, nullptr);  // not the zero row either, which an empty code's NUL would match
        else
            EXPECT_STREQ(owner != nullptr ? owner->Name : "(none)", c.Owner);
    }
}

// The expected block starts from defaults and sets only the six fields the entry gives, so any
// other byte a configuration changed fails the byte-by-byte comparison.
TEST_F(ConfigurationsTest, EachConfigurationChangesExactlyWhatItsInstallationNeeds)
{
    for (const ExpectedConfiguration& expected : ExpectedConfigurations())
    {
        SCOPED_TRACE(expected.Code);
        const DeviceSettings actual = Configured(RowOf(expected.Code));

        DeviceSettings expectedBlock;
        expectedBlock.DefaultTarget = expected.DefaultTarget;
        expectedBlock.SipAndPuffGestures = expected.SipAndPuffGestures;
        expectedBlock.HelpGestureTime = expected.HelpGestureTime;
        expectedBlock.IndependentGesturesEnabled = expected.IndependentGesturesEnabled;
        expectedBlock.InnerBandRepeatTime = expected.InnerBandRepeatTime;
        if (expected.PowerBedController)
            expectedBlock.Flags |= SettingsFlag::PowerBedController;
        for (size_t i = 0; i < DeviceSettings::BlockSize; ++i)
            EXPECT_EQ(actual.Block()[i], expectedBlock.Block()[i]) << "block byte " << i;

        // Keyed by slot with insert_or_assign, so when an entry list names a gesture twice only
        // the later matcher counts.
        std::map<uint32_t, Matcher<const std::string&>> slots;
        for (const auto& [gesture, matcher] : expected.Actions)
            slots.insert_or_assign(SlotOf(gesture), matcher);
        const DeviceSettings defaults;
        for (uint32_t slot = 0; slot < ActionSlotCount; ++slot)
        {
            const auto found = slots.find(slot);
            // A slot with no expectation must equal its default text.
            EXPECT_THAT(actual.Actions[slot], found != slots.end() ? found->second : Eq(defaults.Actions[slot]))
                << "slot " << slot;
        }
    }
}

TEST_F(ConfigurationsTest, OnlyTheBedConfigurationsTouchThePowerBedControllerAndTestClearsIt)
{
    // A factory reset keeps the flag, so what a configuration finds there is what the device had.
    const std::vector<ExpectedConfiguration> expectations = ExpectedConfigurations();
    // Each configuration runs once on a record with the flag clear and once with it set. The flag
    // must end up as found, or set if the configuration sets it, except for T, which clears it.
    // For example, KPU keeps a set flag, KBU sets a clear one, and T clears a set one.
    for (const bool before : {false, true})
    {
        for (const ExpectedConfiguration& expected : expectations)
        {
            SCOPED_TRACE(std::string(expected.Code) + (before ? ", flag set before" : ", flag clear before"));
            DeviceSettings settings;
            if (before)
                settings.Flags |= SettingsFlag::PowerBedController;
            RowOf(expected.Code).Initialize(settings);
            const bool isTest = std::string_view(expected.Code) == "T";
            const bool after = (settings.Flags & SettingsFlag::PowerBedController) != 0;
            EXPECT_EQ(after, isTest ? false : before || expected.PowerBedController);
        }
    }
}

TEST_F(ConfigurationsTest, TelevisionSignalsHoldTheWordsTheirHeadersAnnounce)
{
    // KPTL carries every television signal; TelevisionCodeTest compares the other television rows
    // with it word for word.
    const DeviceSettings settings = Configured(RowOf("KPTL"));
    for (const auto& [gesture, name] : kTVSignals)
    {
        SCOPED_TRACE(gesture);
        const std::string& text = settings.Actions[SlotOf(gesture)];
        ASSERT_GE(text.size(), 2u);
        // Stored texts are "[...]", so the brackets are cut off and the body begins with the kind
        // word that ParseInfraredAction expects.
        const InfraredAction action = ParseInfraredAction(std::string_view(text).substr(1, text.size() - 2));
        EXPECT_EQ(action.Name, name);
        EXPECT_EQ(action.Seconds, 0.0);
        EXPECT_TRUE(action.Signal2.empty());

        // Pronto form: 0000, the carrier, the burst pairs sent once and those repeated, then the pairs.
        std::vector<unsigned> words;
        // Byte pairs are rejoined into 16-bit words, high byte first, the order in which parsing
        // stores them.
        for (size_t i = 0; i + 1 < action.Signal1.size(); i += 2)
            words.push_back(uint8_t(action.Signal1[i]) << 8 | uint8_t(action.Signal1[i + 1]));
        ASSERT_GE(words.size(), 4u);
        EXPECT_EQ(words[0], 0x0000u);
        EXPECT_EQ(words[1], 0x006Du);
        // The header counts decide the length: a signal with counts 0 and 3 must have 4 + 2 * 3 =
        // 10 words.
        EXPECT_EQ(words.size(), 4 + 2 * (words[2] + words[3]));
        // Every word of the text was read (four digits and a blank or the closing bracket each):
        // none was cut short or ended the signal early.
        EXPECT_EQ(words.size() * 5, text.size() - text.find("0000 006D"));
    }
}

TEST_F(ConfigurationsTest, EveryActionAConfigurationSetsIsOneTheDeviceUnderstands)
{
    // The catalogue is rebuilt before parsing, so token names resolve against the current global
    // state.
    RebuildActionCatalog();
    const DeviceSettings defaults;
    for (const Configuration* row = g_Configurations; row->Code != nullptr; ++row)
    {
        SCOPED_TRACE(row->Code);
        const DeviceSettings settings = Configured(*row);
        for (uint32_t slot = 0; slot < ActionSlotCount; ++slot)
        {
            const std::string& text = settings.Actions[slot];
            // Slots the configuration left unchanged are skipped; only its own texts are checked.
            if (text == defaults.Actions[slot])
                continue;
            // The texts are made of tokens only, so each token must give one element and no text run.
            const std::vector<ActionElement> elements = ParseActionText(text);
            // One element per '[' shows no token was dropped as unknown. No text elements shows
            // nothing outside the brackets became a run.
            EXPECT_EQ(elements.size(), size_t(std::count(text.begin(), text.end(), '['))) << text;
            for (const ActionElement& element : elements)
                EXPECT_NE(element.Info.Kind, ActionKind::Text) << text;
        }
    }
}

TEST_F(ConfigurationsTest, EveryConfigurationSurvivesSavingAndLoadingUnchanged)
{
    // The file name carries the process id, so concurrent runs of the test binary do not share the
    // file. The destructor removes it when the test ends, whatever its checks found.
    struct TemporaryFile
    {
        std::filesystem::path Path = std::filesystem::path(::testing::TempDir()) /
                                     ("configuration-round-trip-" + std::to_string(::getpid()) + ".json");
        ~TemporaryFile() { std::filesystem::remove(Path); }
    } file;
    for (const Configuration* row = g_Configurations; row->Code != nullptr; ++row)
    {
        SCOPED_TRACE(row->Code);
        const DeviceSettings configured = Configured(*row);
        configured.Save(file.Path);
        DeviceSettings loaded;
        // SettingsGroup::All loads every group back, so the comparison covers the whole block and
        // every action slot.
        loaded.Load(file.Path, SettingsGroup::All);
        ExpectEqualRecords(loaded, configured);
    }
}

namespace
{
// The built-in television signals word for word, as the remote control sends them: a single mistyped word would
// leave a gesture that sends nothing the television knows.
struct TelevisionCode
{
    const char* Gesture;
    const char* Name;
    // The Pronto words exactly as a configuration must store them, after the kind, the name and a
    // repeat time of 0.
    const char* Words;
};

const TelevisionCode kTelevisionCodes[] = {
    {"TV G1", "Back",
     "0000 006D 0000 0024 0156 00AA 0016 0015 0016 0015 0016 003F 0016 0015 0016 0015 0016 0015 0016 "
     "0015 0016 0015 0016 003F 0016 003F 0016 0015 0016 003F 0016 003F 0016 003F 0016 003F 0016 003F "
     "0016 0015 0016 0015 0016 0015 0016 003F 0016 0015 0016 003F 0016 0015 0016 0015 0016 003F 0016 "
     "003F 0016 003F 0016 0015 0016 003F 0016 0015 0016 003F 0016 003F 0016 05E9 0156 0055 0016 0ED8"},
    {"TV G2", "Enter(OK)",
     "0000 006D 0000 0024 0156 00A9 0016 0014 0016 0014 0016 003F 0016 0014 0016 0014 0016 0014 0016 "
     "0014 0016 0014 0016 003F 0016 003F 0016 0014 0016 003F 0016 003F 0016 003F 0016 003F 0016 003F "
     "0016 0014 0016 0014 0016 003F 0016 0014 0016 0014 0016 0014 0016 003F 0016 0014 0016 003F 0016 "
     "003F 0016 0014 0016 003F 0016 003F 0016 003F 0016 0014 0016 003F 0016 05EB 0156 0055 0016 0ED8"},
    {"TV Up Band 1", "Up",
     "0000 006D 0000 0024 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 0015 0014 0015 "
     "0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 003F 0015 0014 0015 003F 0015 "
     "003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 0014 0015 003F 0015 05FD 0154 0054 0015 0ED8"},
    {"TV Down Band 1", "Down",
     "0000 006D 0000 0024 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 0015 0014 0015 "
     "0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 003F 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 0015 "
     "003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 0014 0015 003F 0015 05FD 0154 0055 0015 0ED8"},
    {"TV Left Band 1", "Left",
     "0000 006D 0000 0026 0154 00A7 0015 0014 0015 0014 0015 003F 0015 0014 0015 0014 0015 0014 0015 "
     "0014 0015 0014 0015 003F 0015 003F 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 003F 0015 003F 0015 003F 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 0014 0015 "
     "0014 0015 0014 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 05FA 0154 0055 0015 0E36 "
     "0154 0055 0015 0ED8"},
    {"TV Left Band 2", "Exit",
     "0000 006D 0000 0024 0156 00A9 0016 0014 0016 0014 0016 003E 0016 0014 0016 0014 0016 0014 0016 "
     "0014 0016 0014 0016 003E 0016 003E 0016 0014 0016 003E 0016 003E 0016 003E 0016 003E 0016 003E "
     "0016 003E 0016 003E 0016 0014 0016 003E 0016 003E 0016 0014 0016 003E 0016 0014 0016 0014 0016 "
     "0014 0016 003E 0016 0014 0016 0014 0016 003E 0016 0014 0016 003E 0016 05E7 0156 0054 0016 00ED"},
    {"TV Right Band 1", "Right",
     "0000 006D 0000 0026 0154 00A7 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 0015 0015 0015 "
     "0015 0015 0015 0015 003F 0015 003F 0015 0015 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 0015 0015 003F 0015 003F 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 0015 003F 0015 "
     "0015 0015 0015 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F 0015 05FC 0154 0054 0015 0E3C "
     "0154 0055 0015 0ED8"},
    {"TV Right Band 2", "Guide",
     "0000 006D 0000 0024 0156 00A8 0015 0014 0015 0014 0015 0040 0015 0014 0015 0014 0015 0014 0015 "
     "0014 0015 0014 0015 0040 0015 0040 0015 0014 0015 0040 0015 0040 0015 0040 0015 0040 0015 0040 "
     "0015 0040 0015 0040 0015 0014 0015 0040 0015 0014 0015 0040 0015 0014 0015 0040 0015 0014 0015 "
     "0014 0015 0040 0015 0014 0015 0040 0015 0014 0015 0040 0015 0014 0015 05EB 0156 0054 0015 0ED8"},
    {"Up Sip G2", "Power TV",
     "0000 006D 0000 0022 0154 00A7 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 0015 0015 0015 "
     "0015 0015 0015 0015 003F 0015 003F 0015 0015 0015 003F 0015 003F 0015 003F 0015 003F 0015 003F "
     "0015 0015 0015 0015 0015 0015 0015 003F 0015 0015 0015 0015 0015 0015 0015 0015 0015 003F 0015 "
     "003F 0015 003F 0015 0015 0015 003F 0015 003F 0015 003F 0015 003F 0015 0ED8"},
};

// A parameterised fixture over ConfigurationsTest, so each television signal is reported as its
// own test.
class TelevisionCodeTest : public ConfigurationsTest, public ::testing::WithParamInterface<TelevisionCode>
{
};

TEST_P(TelevisionCodeTest, EveryTelevisionConfigurationSendsTheSignalWordForWord)
{
    const TelevisionCode& code = GetParam();
    // Built the way a configuration stores a signal: kind, name, a repeat time of 0, then the
    // words, all in brackets.
    const std::string expected = std::string("[Infrared|") + code.Name + "|0|" + code.Words + "]";
    // The three television configurations must agree on every signal.
    for (const char* configuration : {"KPTL", "KBTL", "KPSL"})
    {
        SCOPED_TRACE(configuration);
        EXPECT_EQ(Configured(RowOf(configuration)).Actions[SlotOf(code.Gesture)], expected);
    }
}

// Test names may contain only letters, digits and underscores, so the gesture name keeps just its
// letters and digits: "TV Up Band 1" becomes "TVUpBand1". The gestures are distinct, so the names
// stay unique.
INSTANTIATE_TEST_SUITE_P(BuiltIn, TelevisionCodeTest, ::testing::ValuesIn(kTelevisionCodes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.Gesture; *c != 0; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
});
}  // namespace

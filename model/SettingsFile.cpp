/*
 * Reads and writes the device settings as JSON through Boost.PropertyTree. SettingKeys maps each
 * file key, and an optional legacy key, to a DeviceSettings byte or word, one element of a
 * two-profile array, or a flag bit, and both LoadSettingsTree and FormatSettingsText walk that one
 * table. DeviceSettings::Load reads the file, and ParseSettingsText checks the nesting depth
 * before the parser runs and refuses a top level that is not an object. LoadSettingsTree then
 * copies only the requested groups, converts numbers from unversioned files to current units and
 * validates the record. DeviceSettings::Save formats the whole record as Version 1 and replaces
 * the file through a temporary file and a rename.
 */
#include "model/SettingsFile.h"

#include "device/DeviceState.h"
#include "model/ChosenFile.h"
#include "model/Utf8.h"

#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;
using boost::property_tree::json_parser_error;
using boost::property_tree::ptree;

// LegacyGestureName searches these in this order and rewrites only the first direction word it
// finds followed by a space.
const LegacyDirectionName g_LegacyDirectionNames[4] = {{"Up", "North"}, {"Right", "East"}, {"Down", "South"}, {"Left", "West"}};

namespace
{

// A settings file is three levels deep; the parser recurses once per level, so a hostile file could
// otherwise exhaust the stack.
constexpr int MaxNesting = 64;

// Files without a version kept some values in older units; each is converted on reading.
enum class OldUnits
{
    None,
    Pressure,      // x 1.5, at most 255
    CrossRate,     // x 3.125, at most 255
    Brightness,    // / 3
    RecenterTime,  // x 0.4
};

// A byte in a two-element member array, one element per mouse profile: Index 0 for the Mouse1
// keys, 1 for the Mouse2 keys.
struct ProfileField
{
    uint8_t (DeviceSettings::*Array)[2];
    int Index;
};

// A bit of DeviceSettings::Flags, stored in the file as true or false rather than as a number.
struct FlagBit
{
    uint8_t Bit;
};

using SettingField = std::variant<uint8_t DeviceSettings::*, uint16_t DeviceSettings::*, ProfileField, FlagBit>;

struct SettingKey
{
    // A SettingsGroup bit: a key is read only when the caller's groups mask has it, but every key
    // is written.
    int Group;
    const char* Key;
    const char* LegacyKey;  // read when Key is not found; nullptr when there is none
    // Picks the visitor in LoadSettingsTree and FormatSettingsText and, for numbers, the largest
    // value accepted (255 or 65535).
    SettingField Field;
    // Applied only when reading a file without a version on a device type other than
    // DeviceType::PV3.
    OldUnits Units = OldUnits::None;
};

// The device settings in written order, which is also the read order: groups General, Stick, SipAndPuff,
// Mouse1, Mouse2. FullRangeOfMotion appears twice, so the Sip & Puff key wins when both groups are read.
const SettingKey SettingKeys[] = {
    {SettingsGroup::General, "Brightness", nullptr, &DeviceSettings::Brightness, OldUnits::Brightness},
    {SettingsGroup::General, "PowerBedController", nullptr, FlagBit{SettingsFlag::PowerBedController}},
    {SettingsGroup::Stick, "Stick.ResetZone", "Stick.Deadband", &DeviceSettings::ResetZone},
    {SettingsGroup::Stick, "Stick.FullRangeOfMotion", nullptr, &DeviceSettings::FullRangeOfMotion},
    {SettingsGroup::Stick, "Stick.ClickDeadband", nullptr, &DeviceSettings::ClickDeadband},
    {SettingsGroup::Stick, "Stick.RecenterTime", "Stick.AutoZeroTime", &DeviceSettings::RecenterTime, OldUnits::RecenterTime},
    {SettingsGroup::Stick, "Stick.InnerBandRepeatTime", nullptr, &DeviceSettings::InnerBandRepeatTime},
    {SettingsGroup::Stick, "Stick.GestureHoldTime", "Stick.ExtendedGestureResetTime", &DeviceSettings::GestureHoldTime},
    {SettingsGroup::Stick, "Stick.EdgeActivationTime", "Stick.EdgeGestureTime", &DeviceSettings::EdgeActivationTime},
    {SettingsGroup::Stick, "Stick.EdgeActivationDistance", "Stick.EdgeGestureThreshold", &DeviceSettings::EdgeActivationDistance},
    {SettingsGroup::Stick, "Stick.DefaultTarget", "Stick.AutoResetTarget", &DeviceSettings::DefaultTarget},
    {SettingsGroup::Stick, "Stick.DefaultMode", "Stick.AutoResetMode", &DeviceSettings::DefaultMode},
    {SettingsGroup::Stick, "Stick.ResetToDefaultsTime", "Stick.AutoResetTime", &DeviceSettings::ResetToDefaultsTime},
    {SettingsGroup::Stick, "Stick.SleepModeEnabled", nullptr, FlagBit{SettingsFlag::SleepModeEnabled}},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ModeSelect.PuffLowPressure", "PuffAndSip.ModeSelect.PuffLowPressure",
     &DeviceSettings::PuffLowPressure, OldUnits::Pressure},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ModeSelect.PuffHighPressure", "PuffAndSip.ModeSelect.PuffHighPressure",
     &DeviceSettings::PuffHighPressure, OldUnits::Pressure},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ModeSelect.Deadband", "PuffAndSip.ModeSelect.Deadband", &DeviceSettings::ModeSelectDeadband,
     OldUnits::Pressure},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ModeSelect.SipLowPressure", "PuffAndSip.ModeSelect.SipLowPressure",
     &DeviceSettings::SipLowPressure, OldUnits::Pressure},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ModeSelect.SipHighPressure", "PuffAndSip.ModeSelect.SipHighPressure",
     &DeviceSettings::SipHighPressure, OldUnits::Pressure},
    {SettingsGroup::SipAndPuff, "SipAndPuff.StickFullRangeOfMotion", "PuffAndSip.StickFullRangeOfMotion", &DeviceSettings::FullRangeOfMotion},
    {SettingsGroup::SipAndPuff, "SipAndPuff.CrossRate", "PuffAndSip.CrossRate", &DeviceSettings::CrossRate, OldUnits::CrossRate},
    {SettingsGroup::SipAndPuff, "SipAndPuff.IncompleteTime", "PuffAndSip.IncompleteTime", &DeviceSettings::IncompleteTime},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ResetTime", "PuffAndSip.ResetTime", &DeviceSettings::ResetTime},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ScrollHoldTime", "PuffAndSip.ScrollResetTime", &DeviceSettings::ScrollHoldTime},
    {SettingsGroup::SipAndPuff, "SipAndPuff.ScrollRate", "PuffAndSip.ScrollRate", &DeviceSettings::ScrollRate},
    {SettingsGroup::SipAndPuff, "SipAndPuff.HelpGestureTime", "PuffAndSip.HelpGestureTime", &DeviceSettings::HelpGestureTime},
    {SettingsGroup::Mouse1, "Mouse1.AbsoluteMovementThreshold", nullptr, ProfileField{&DeviceSettings::AbsoluteMovementThreshold, 0}},
    {SettingsGroup::Mouse1, "Mouse1.PointerSpeed", nullptr, ProfileField{&DeviceSettings::PointerSpeed, 0}},
    {SettingsGroup::Mouse1, "Mouse1.PointerAcceleration", nullptr, ProfileField{&DeviceSettings::PointerAcceleration, 0}},
    {SettingsGroup::Mouse1, "Mouse1.PointerDeadband", nullptr, ProfileField{&DeviceSettings::PointerDeadband, 0}},
    {SettingsGroup::Mouse2, "Mouse2.AbsoluteMovementThreshold", nullptr, ProfileField{&DeviceSettings::AbsoluteMovementThreshold, 1}},
    {SettingsGroup::Mouse2, "Mouse2.PointerSpeed", nullptr, ProfileField{&DeviceSettings::PointerSpeed, 1}},
    {SettingsGroup::Mouse2, "Mouse2.PointerAcceleration", nullptr, ProfileField{&DeviceSettings::PointerAcceleration, 1}},
    {SettingsGroup::Mouse2, "Mouse2.PointerDeadband", nullptr, ProfileField{&DeviceSettings::PointerDeadband, 1}},
};

// Merges lambdas into one overload set, so std::visit picks a handler by the SettingField
// alternative.
template <class... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Deduction guide: lets Overloaded{...} be written without naming the lambda types.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

constexpr std::string_view Blanks = " \t\n\v\f\r";

std::string_view TrimBlanks(std::string_view text)
{
    // An empty or all-blank text gives an empty view, which every parser below refuses.
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Digits only (no sign), white space around allowed, at most `max`. Locale-free, so a "-1" is no number.
std::optional<unsigned long> ParseUnsigned(std::string_view text, unsigned long max)
{
    text = TrimBlanks(text);
    if (text.empty())
        return std::nullopt;
    unsigned long value = 0;
    for (char c : text)
    {
        // A sign, decimal point or inner space fails: "1 2" survives the trim but stops here.
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Checked after each digit: "256" with max 255 fails at the third digit.
        if (value > max)
            return std::nullopt;
    }
    return value;
}

std::optional<int> ParseInt(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The bound is one above INT_MAX so that "-2147483648" (with a 32-bit int) can be read; a
    // positive value of that size is refused by the next test.
    const auto magnitude = ParseUnsigned(text, static_cast<unsigned long>(INT_MAX) + 1);
    if (!magnitude || (!negative && *magnitude > static_cast<unsigned long>(INT_MAX)))
        return std::nullopt;
    // Negated through long long, so the magnitude INT_MAX + 1 becomes INT_MIN without an int
    // overflow.
    return negative ? static_cast<int>(-static_cast<long long>(*magnitude)) : static_cast<int>(*magnitude);
}

std::optional<bool> ParseBool(std::string_view text)
{
    text = TrimBlanks(text);
    // Only these four spellings after trimming; "True" or "yes" gives no value.
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

// The text of a leaf at `key`; an object or array holds no text.
std::optional<std::string> LeafText(const ptree& tree, const char* key)
{
    const auto node = tree.get_child_optional(key);
    // A node with children is an object or array, and its data is not a setting's value.
    if (!node || !node->empty())
        return std::nullopt;
    return node->data();
}

template <typename Value, typename Convert>
bool ReadSetting(const ptree& tree, const char* key, const char* legacyKey, Value& field, Convert convert)
{
    // The current key first; the legacy key is tried when the current one is missing or its text
    // does not convert, so a bad new value does not hide a good old one.
    for (const char* path : {key, legacyKey})
    {
        if (!path)
            continue;
        if (auto text = LeafText(tree, path))
        {
            if (auto value = convert(*text))
            {
                // The field is untouched on every failing path; the cast cannot wrap, since every
                // convert passed here bounds the value to the field's type.
                field = static_cast<Value>(*value);
                return true;
            }
        }
    }
    return false;
}

unsigned long ToCurrentUnits(unsigned long value, OldUnits units)
{
    switch (units)
    {
    case OldUnits::Pressure:
        // Integer arithmetic truncates: 100 becomes 150, 3 becomes 4, and 200 (giving 300) is
        // capped at 255.
        return std::min(value * 3 / 2, 255ul);
    case OldUnits::CrossRate:
        // 80 becomes 2000 / 8 = 250, while 82 gives 256 and is capped at 255.
        return std::min(value * 25 / 8, 255ul);
    case OldUnits::Brightness:
        // 255 becomes 85.
        return value / 3;
    case OldUnits::RecenterTime:
        // 50 becomes 20; 7 becomes 14 / 5 = 2.
        return value * 2 / 5;
    case OldUnits::None:
        break;
    }
    return value;
}

// Fails with the parser's form of message when brackets nest deeper than MaxNesting, counting as the parser
// does: from after a leading byte-order mark, outside strings.
void CheckNesting(std::string_view text)
{
    std::size_t i = 0;
    // When the text starts with the byte 0xEF, three bytes are skipped, or the whole text when it
    // is shorter.
    if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF)
        i = std::min<std::size_t>(3, text.size());
    unsigned long line = 1;
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        // Lines are counted so that the error names the line where the limit was passed, as the
        // parser's own errors do.
        if (c == '\n')
            ++line;
        if (inString)
        {
            // An escape consumes the next byte, so \" does not end the string and an escaped
            // newline still counts as a line.
            if (c == '\\' && i + 1 < text.size())
            {
                if (text[++i] == '\n')
                    ++line;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // The 65th unclosed bracket of either kind throws before read_json sees the text; a
            // closing bracket at depth 0 is left for the parser to report.
            if (++depth > MaxNesting)
                throw json_parser_error("nesting too deep", "", line);
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
}

[[noreturn]] void ThrowWriteError(const fs::path& path, int error)
{
    // The error names the path the caller gave, not a resolved link target.
    throw FileError(path, FileError::Operation::Write, SystemErrorText(error));
}

// Writes `text` into a new file beside `path` and renames it over `path`, so that a failed write leaves
// whatever file was there before. A symbolic link is written through, not replaced.
void ReplaceFileContents(const fs::path& path, const std::string& text)
{
    std::error_code error;
    fs::path target = path;
    // Resolving a link makes the rename replace the file it points to and keep the link; if
    // resolving fails, the link path itself is used.
    if (fs::is_symlink(path, error))
    {
        const fs::path resolved = fs::weakly_canonical(path, error);
        if (!error)
            target = resolved;
    }
    // The rename needs only the folder's rights; a file the user may not write is refused as opening it would be.
    if (::access(target.c_str(), W_OK) != 0 && errno != ENOENT)
        ThrowWriteError(path, errno);

    std::random_device random;
    fs::path temporary;
    std::FILE* file = nullptr;
    // At most eight random names: a name already taken is retried, and any other open failure
    // throws at once with its errno.
    for (int attempt = 0; attempt < 8 && !file; ++attempt)
    {
        char suffix[16];
        // Eight hexadecimal digits from one random_device value, such as ".0000002a.tmp", appended
        // to the full file name.
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        temporary = target;
        temporary += suffix;
        file = std::fopen(temporary.c_str(), "wbx");  // never an existing file or link
        // Saved before fs::symlink_status and fs::exists can change errno.
        const int openError = errno;
        // When nothing exists at the name, the failure was not a collision, so another name would
        // not help.
        if (!file && !fs::exists(fs::symlink_status(temporary, error)))
            ThrowWriteError(path, openError);
    }
    // Every one of the eight names was taken.
    if (!file)
        ThrowWriteError(path, EEXIST);

    // The fflush is part of the test, so buffered data that fails to reach the file counts as a
    // failed write.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int writeError = errno;
    // Closed even after a failed write, so the handle is released before the temporary file is
    // removed.
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed)
    {
        fs::remove(temporary, error);
        // When both steps failed, the write's error is the one reported.
        ThrowWriteError(path, !written ? writeError : closeError);
    }
    // Keep the access rights of the file being replaced.
    const fs::file_status existing = fs::status(target, error);
    // A new target keeps the temporary file's default rights; a failure to copy them is ignored
    // and the rename still goes ahead.
    if (!error && fs::is_regular_file(existing))
        fs::permissions(temporary, existing.permissions(), error);
    // The temporary file sits beside the target, so the rename replaces it in one step and a
    // reader sees either the old file or the new one.
    fs::rename(temporary, target, error);
    if (error)
    {
        const int renameError = error.value();
        // remove reuses error, so the rename's code is saved first.
        fs::remove(temporary, error);
        ThrowWriteError(path, renameError);
    }
}

}  // namespace

std::string LegacyGestureName(std::string_view name)
{
    for (const LegacyDirectionName& direction : g_LegacyDirectionNames)
    {
        const std::string_view word = direction.Current;
        const std::size_t position = name.find(word);
        // Only the first occurrence of each word is tested, and it must be followed by a space: a
        // name ending in the word gets no match from it.
        if (position == std::string_view::npos || position + word.size() >= name.size() || name[position + word.size()] != ' ')
            continue;
        std::string legacy(name);
        legacy.replace(position, word.size(), direction.Legacy);
        // Applied only after a direction word matched; a name without one returns "" even if it
        // holds "Sip G".
        if (const std::size_t sip = legacy.find("Sip G"); sip != std::string::npos)
            legacy.replace(sip, 5, "0 G");
        return legacy;
    }
    // Empty tells LoadSettingsTree to skip the legacy lookup.
    return {};
}

bool ReadByteSetting(const ptree& tree, const char* key, uint8_t& field, const char* legacyKey)
{
    return ReadSetting(tree, key, legacyKey, field, [](const std::string& text) { return ParseUnsigned(text, 255); });
}

bool ReadWordSetting(const ptree& tree, const char* key, uint16_t& field, const char* legacyKey)
{
    return ReadSetting(tree, key, legacyKey, field, [](const std::string& text) { return ParseUnsigned(text, 65535); });
}

bool ReadTextSetting(const ptree& tree, const char* key, std::string& field, const char* legacyKey)
{
    // This conversion never fails, so any leaf text, even an empty one, is stored; only a missing
    // key or an object or array leaves the field unchanged.
    return ReadSetting(tree, key, legacyKey, field, [](const std::string& text) { return std::optional<std::string>(text); });
}

void DeviceSettings::ReadFlag(const ptree& tree, const char* key, uint8_t bit)
{
    const auto text = LeafText(tree, key);
    // A missing key or an unrecognised value leaves the bit as it was; flags have no legacy key.
    const auto value = text ? ParseBool(*text) : std::nullopt;
    if (!value)
        return;
    // Only this one bit changes; the other flags keep their values.
    Flags = static_cast<uint8_t>(*value ? (Flags | bit) : (Flags & ~bit));
}

// A settings file is one JSON object. The parser also takes an array, a string or a number as the whole text, which
// would read as a file without a single setting; such a text fails as a parse error does.
namespace
{
void CheckTopLevelObject(std::string_view text, const ptree& tree)
{
    std::size_t i = 0;
    if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF)
        i = std::min<std::size_t>(3, text.size());
    unsigned long line = 1;
    // Skips spaces, tabs, carriage returns and newlines, counting lines so that the error points
    // at the first value.
    for (; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\n')
            ++line;
        else if (c != ' ' && c != '\t' && c != '\r')
            break;
    }
    // The first non-blank byte must be '{', and the root must hold no text of its own, as it does
    // when the whole document is a string or a number.
    if ((i < text.size() && text[i] != '{') || !tree.data().empty())
        throw json_parser_error("expected object", "", line);
}
}  // namespace

ptree ParseSettingsText(std::string_view text)
{
    // Runs before read_json, so a deeply nested text is refused without entering the parser's
    // recursion.
    CheckNesting(text);
    // read_json takes a stream, so the text is copied into one.
    std::istringstream in{std::string(text)};
    ptree tree;
    boost::property_tree::read_json(in, tree);
    // Runs after parsing, so a malformed text reports the parser's own message rather than
    // "expected object".
    CheckTopLevelObject(text, tree);
    return tree;
}

void LoadSettingsTree(DeviceSettings& settings, const ptree& tree, int groups, DeviceType type)
{
    const auto versionText = LeafText(tree, "Version");
    // An absent Version, or one that is not an integer, counts as 0; files from FormatSettingsText
    // say 1, so they are never converted a second time.
    const int version = versionText ? ParseInt(*versionText).value_or(0) : 0;
    const bool oldUnits = version == 0 && type != DeviceType::PV3;

    for (const SettingKey& key : SettingKeys)
    {
        // Keys outside the requested groups are skipped, and their fields keep the values already
        // in settings.
        if (!(groups & key.Group))
            continue;
        // Only values that came from the file are converted: a field the file lacks is already in today's units.
        auto read = [&](auto& field, unsigned long max) {
            // A converted value still fits the field: each conversion either caps the value at 255
            // or makes it smaller.
            if (ReadSetting(tree, key.Key, key.LegacyKey, field, [max](const std::string& text) { return ParseUnsigned(text, max); }) &&
                oldUnits)
                field = static_cast<std::remove_reference_t<decltype(field)>>(ToCurrentUnits(field, key.Units));
        };
        // A profile key reads the array element chosen by Index; a flag goes through ReadFlag,
        // with no unit conversion or legacy key.
        std::visit(Overloaded{
                       [&](uint8_t DeviceSettings::*field) { read(settings.*field, 255); },
                       [&](uint16_t DeviceSettings::*field) { read(settings.*field, 65535); },
                       [&](ProfileField field) { read((settings.*field.Array)[field.Index], 255); },
                       [&](FlagBit flag) { settings.ReadFlag(tree, key.Key, flag.Bit); },
                   },
                   key.Field);
    }

    if (groups & SettingsGroup::Actions)
    {
        std::string gesturesText;
        // The current key, then the older one; when neither is present the text stays empty and
        // SipAndPuffGesturesFromText decides the value.
        ReadTextSetting(tree, "Actions.SipAndPuffGestures", gesturesText, "PuffAndSip.GesturesPerMode");
        settings.SipAndPuffGestures = SipAndPuffGesturesFromText(gesturesText);
        ReadByteSetting(tree, "Actions.IndependentGesturesEnabled", settings.IndependentGesturesEnabled, "Stick.ExtendedGestureSteps");

        const auto legacySection = tree.get_child_optional("Gestures");
        const auto section = tree.get_child_optional("Actions");
        for (const GestureInfo& gesture : g_Gestures)
        {
            // Actions are addressed by Slot, so slots that no gesture names keep their actions.
            std::string& action = settings.Actions[gesture.Slot];
            if (legacySection)
            {
                // The order of reads sets precedence: legacy name, then current name in Gestures,
                // then the Actions section, each later hit overwriting the one before.
                if (const std::string legacyName = LegacyGestureName(gesture.Name); !legacyName.empty())
                    ReadTextSetting(*legacySection, legacyName.c_str(), action);
                ReadTextSetting(*legacySection, gesture.Name, action);
            }
            if (section)
                ReadTextSetting(*section, gesture.Name, action);
        }
    }

    // Called after every load, whatever groups were chosen.
    settings.Validate(type);
}

std::string FormatSettingsText(const DeviceSettings& settings)
{
    ptree tree;
    // Version 1 marks the values as current units, so loading this text converts nothing.
    tree.put("Version", "1");
    for (const SettingKey& key : SettingKeys)
    {
        // Numbers as decimal text of our own making: the writer must not follow the user's locale.
        const std::string text = std::visit(Overloaded{
                                                [&](uint8_t DeviceSettings::*field) { return std::to_string(settings.*field); },
                                                [&](uint16_t DeviceSettings::*field) { return std::to_string(settings.*field); },
                                                [&](ProfileField field) { return std::to_string((settings.*field.Array)[field.Index]); },
                                                [&](FlagBit flag) { return std::string(settings.Flags & flag.Bit ? "true" : "false"); },
                                            },
                                            key.Field);
        // put treats each '.' as a path step, so "Stick.ResetZone" becomes ResetZone inside a
        // Stick object; both FullRangeOfMotion keys get the same value.
        tree.put(key.Key, text);
    }

    // Filled with push_back, so the gestures keep their list order and each name is one key, never
    // split as a dotted path.
    ptree actions;
    // The reader refuses malformed UTF-8, so a text holding any (bytes from the device) is written repaired.
    for (const GestureInfo& gesture : g_Gestures)
        actions.push_back(ptree::value_type(gesture.Name, ptree(SanitizeUtf8(settings.Actions[gesture.Slot]))));
    // Placed after every gesture's entry in the Actions object.
    actions.put("SipAndPuffGestures", FormatSipAndPuffGestures(settings.SipAndPuffGestures));
    actions.put("IndependentGesturesEnabled", std::to_string(settings.IndependentGesturesEnabled));
    tree.put_child("Actions", actions);

    std::ostringstream out;
    // true asks for pretty printing; write_json writes every value as a JSON string, which the
    // readers accept since they parse text.
    boost::property_tree::write_json(out, tree, true);
    return out.str();
}

void DeviceSettings::Load(const fs::path& path, int groups)
{
    // The whole file is parsed before any field changes.
    const std::string text = ReadChosenFile(path, g_MaxSettingsFileSize);
    ptree tree;
    try
    {
        tree = ParseSettingsText(text);
    }
    catch (const json_parser_error& e)
    {
        // Rethrown with the file's name so that the message says which file failed; any other
        // exception passes through unchanged.
        throw json_parser_error(e.message(), path.string(), e.line());
    }
    // g_DeviceType decides whether an unversioned file is converted.
    LoadSettingsTree(*this, tree, groups, g_DeviceType);
}

void DeviceSettings::Save(const fs::path& path) const
{
    // The text is formatted in full before the file is touched, so a failure while formatting
    // changes nothing on disk.
    ReplaceFileContents(path, FormatSettingsText(*this));
}

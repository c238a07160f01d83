// Feeds arbitrary bytes to the settings-file reader. A text is either refused with the reader's own error or
// loads to a valid record; whatever loads must be written to a file that loads back to the same record.
#include "model/SettingsFile.h"
#include "model/Utf8.h"

#include "device/DeviceState.h"

#include <boost/property_tree/json_parser.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "SettingsFileFuzz: %s\n", what);
        std::abort();
    }
}

bool SameRecord(const DeviceSettings& a, const DeviceSettings& b)
{
    if (std::memcmp(a.Block().data(), b.Block().data(), DeviceSettings::BlockSize) != 0)
        return false;
    for (std::size_t slot = 0; slot < ActionSlotCount; ++slot)
        if (a.Actions[slot] != b.Actions[slot])
            return false;
    return true;
}
}

// The model-4 joystick, whose defaults differ from those of type 0, with files without a version converted.
constexpr DeviceType Type = DeviceType::PV4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);

    boost::property_tree::ptree tree;
    try
    {
        tree = ParseSettingsText(text);
    }
    catch (const boost::property_tree::json_parser_error&)
    {
        return 0;  // refused with a message: the expected outcome for most inputs
    }

    // Any group selection loads without failing; the first byte picks one.
    DeviceSettings partial(Type);
    LoadSettingsTree(partial, tree, size > 0 ? bytes[0] & SettingsGroup::All : 0, Type);

    DeviceSettings loaded(Type);
    LoadSettingsTree(loaded, tree, SettingsGroup::All, Type);
    DeviceSettings revalidated = loaded;
    revalidated.Validate(Type);
    Require(SameRecord(revalidated, loaded), "a loaded record still fails its range rules");

    // The writer repairs malformed UTF-8 that the reader let through; everything else comes back as it was.
    DeviceSettings expected = loaded;
    for (std::string& action : expected.Actions)
        action = SanitizeUtf8(action);
    const std::string written = FormatSettingsText(loaded);
    DeviceSettings reloaded(Type);
    try
    {
        LoadSettingsTree(reloaded, ParseSettingsText(written), SettingsGroup::All, Type);
    }
    catch (const boost::property_tree::json_parser_error&)
    {
        Require(false, "a written file does not load");
    }
    Require(SameRecord(reloaded, expected), "a written file loads to another record");
    return 0;
}

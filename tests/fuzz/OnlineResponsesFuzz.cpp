// Feeds arbitrary bytes to the readers of what the online services receive: the versions manifest with its version
// text, and the production database's body, list and serial number. Each input is either refused with the reader's
// own error or read to a value that keeps the readers' promises.
#include "online/ProductionDatabase.h"
#include "online/VersionsManifest.h"

#include <boost/property_tree/ptree.hpp>
#include <nlohmann/json.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace
{
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "OnlineResponsesFuzz: %s\n", what);
        std::abort();
    }
}

void CheckVersionText(std::string_view text)
{
    std::optional<VersionNumber> version = ParseVersionText(text);
    if (!version)
        return;
    // What was read prints and reads back the same, and no version is newer than itself.
    const VersionNumber& v = *version;
    std::string printed = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
                          std::to_string(v[3]);
    Require(ParseVersionText(printed) == version, "a version read does not read back");
    Require(!IsNewerVersion(v, v), "a version is newer than itself");
}

void CheckManifest(std::string_view text)
{
    CheckVersionText(text);
    try
    {
        VersionsManifest manifest = ParseVersionsManifest(text);
        CheckVersionText(manifest.Version);
    }
    catch (const boost::property_tree::ptree_error&)
    {
        // refused: the check then fails silently
    }
}

void CheckDatabaseBody(std::string_view text)
{
    std::string body = CleanHttpBody(std::string(text));
    Require(body.find('\0') == std::string::npos, "a cleaned body holds a zero byte");
    Require(body.size() <= text.size(), "a cleaned body grew");

    nlohmann::json record;
    try
    {
        record = ParseFirstRecord(body);
    }
    catch (const nlohmann::json::exception&)
    {
        return;
    }
    try
    {
        int highest = ReadHighestSerialNumber(record);
        Require(highest >= 0 && highest < INT_MAX, "a highest serial number leaves no next one");
    }
    catch (const std::exception&)
    {
        // the library's type error, or no next serial number: shown to the technician
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    CheckManifest(text);
    CheckDatabaseBody(text);
    return 0;
}

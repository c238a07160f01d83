/*
 * Parses four-part version text and the JSON versions manifest, and compares versions.
 * ParseVersionText reads four numbers through ReadNumber, which consumes each number from the
 * front of a view it advances. IsNewerVersion compares two versions position by position.
 * ParseVersionsManifest pulls the manifest's version string and optional link, which a caller can
 * parse and compare against GetOwnProductVersion.
 */
#include "online/VersionsManifest.h"

#include "res/Version.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <limits>
#include <sstream>

namespace
{

// Matches the six characters that isspace accepts in the "C" locale, whatever the current locale
// is.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One "%d": white space, a sign, at least one digit. Advances text past it.
std::optional<int> ReadNumber(std::string_view& text)
{
    std::size_t at = 0;
    while (at < text.size() && IsCSpace(text[at]))
        ++at;
    bool negative = false;
    // A lone sign with no digits after it fails below, and the view is left untouched.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::size_t digitsAt = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == digitsAt)
        return std::nullopt;
    // Read as a wider type so that the magnitude of INT_MIN fits before the sign is applied.
    long long magnitude = 0;
    // Only digits lie in the range, so from_chars sees no sign; a run of digits too long for long
    // long fails with an out-of-range error.
    auto [end, error] = std::from_chars(text.data() + digitsAt, text.data() + at, magnitude);
    if (error != std::errc() || end != text.data() + at)
        return std::nullopt;
    long long value = negative ? -magnitude : magnitude;
    // Example: "-2147483648" gives magnitude 2147483648, which fits long long, and the value
    // INT_MIN, which passes; "2147483648" fails.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    // The view advances only on success, so a failed read leaves the caller's text as it was.
    text.remove_prefix(at);
    return static_cast<int>(value);
}

}  // namespace

std::optional<VersionNumber> ParseVersionText(std::string_view text)
{
    VersionNumber version{};
    for (std::size_t i = 0; i < version.size(); ++i)
    {
        if (i > 0)
        {
            // A separator is exactly one dot right after the number: "1. 2" passes because a
            // number may lead with white space, but "1 .2" fails.
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        std::optional<int> number = ReadNumber(text);
        if (!number)
            return std::nullopt;
        version[i] = *number;
    }
    return version;
}

bool IsNewerVersion(const VersionNumber& own, const VersionNumber& offered)
{
    for (std::size_t i = 0; i < own.size(); ++i)
        if (own[i] != offered[i])
            return own[i] < offered[i];
    return false;
}

VersionNumber GetOwnProductVersion()
{
    return {OSTRELAN_VERSION_MAJOR, OSTRELAN_VERSION_MINOR, OSTRELAN_VERSION_PATCH, OSTRELAN_VERSION_TWEAK};
}

VersionsManifest ParseVersionsManifest(std::string_view text)
{
    // The manifest is read as a C string.
    if (std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    std::istringstream stream{std::string(text)};
    boost::property_tree::ptree tree;
    // A parse error throws out of this function; nothing here catches it.
    boost::property_tree::read_json(stream, tree);

    VersionsManifest manifest;
    // get throws when the path is missing, so no manifest comes back without a version; Link stays
    // empty when its path is absent.
    manifest.Version = tree.get<std::string>("Ostrelan.SettingsApplication.Windows.Version");
    if (auto link = tree.get_optional<std::string>("Ostrelan.SettingsApplication.Windows.Link"))
        manifest.Link = *link;
    return manifest;
}

/*
 * Turns the key setting into key bytes. It takes a file's whole content when the setting names a
 * regular file, and otherwise parses the setting as hex. The bytes must import as a firmware
 * public key, and are then returned unchanged. LowerHex gives the one canonical text of those
 * bytes.
 */
#include "tools/firmware-image/FirmwareKeySetting.h"

#include "device/firmware/Crypto.h"
#include "device/firmware/EccPublicKey.h"
#include "tools/firmware-image/ToolFiles.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace
{

constexpr std::string_view kWhitespace = " \t\r\n\f\v";

std::optional<uint8_t> HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> HexBytes(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos)
        return std::nullopt;
    // Only leading and trailing whitespace is dropped. "  0aFf\n" becomes "0aFf" and then the
    // bytes 0x0A, 0xFF. An odd digit count such as "abc", or any inner space, gives no bytes.
    text = text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (std::size_t at = 0; at < text.size(); at += 2)
    {
        const std::optional<uint8_t> high = HexDigit(text[at]);
        const std::optional<uint8_t> low = HexDigit(text[at + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> FirmwarePublicKeyFromSetting(const std::string& setting)
{
    std::vector<uint8_t> key;
    // The error_code form of the call does not throw on a bad path. A file is tried first, so a
    // setting that is both an existing file name and valid hex reads the file.
    if (std::error_code error; std::filesystem::is_regular_file(setting, error))
    {
        key = ReadFileBytes(setting);
    }
    else if (std::optional<std::vector<uint8_t>> hex = HexBytes(setting))
    {
        key = std::move(*hex);
    }
    else
    {
        throw std::runtime_error("it names no file and is no hex text");
    }
    InitCryptography();
    EccPublicKey imported(key);  // throws FirmwareKeyError, a std::runtime_error, saying why
    return key;
}

std::string LowerHex(std::span<const uint8_t> bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes)
    {
        // The high nibble comes first, so 0x0A becomes "0a".
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

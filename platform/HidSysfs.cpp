/*
 * Reads a hidraw node's identity from sysfs. ReadHidNode resolves the node's "device" link to the
 * HID device and parses that device's uevent for bus, ids and serial string. It parses the
 * device's report descriptor into top-level collections and, for USB, looks for bcdDevice in the
 * folders above. ParseHidUevent works on text alone, so it can be used without a file.
 * HidrawNumber gives the number in a node name, which is used for ordering.
 */
#include "platform/HidSysfs.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform
{
namespace
{

template <typename T>
std::optional<T> ParseHex(std::string_view text)
{
    T value{};
    // Only a whole, non-empty hex string passes, so a trailing "\n" makes it fail and callers trim
    // first. A value too large for T also fails, through result_out_of_range.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // The whole file is read byte for byte, zero bytes included, which the binary report
    // descriptor needs.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only bad() counts as failure here, because reaching end of file is the normal way the read
    // stops.
    if (file.bad())
        return std::nullopt;
    return content;
}

std::string_view TrimLineEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// "BBBB:VVVVVVVV:PPPPPPPP": the ids are written with 8 digits, of which the vendor and product take the low 16 bits.
bool ParseHidId(std::string_view value, HidUevent& uevent)
{
    std::size_t first = value.find(':');
    // When no first colon exists, the search starts at npos and stays npos. Starting at first + 1
    // would wrap to 0 and search from the start.
    std::size_t second = value.find(':', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return false;
    auto bus = ParseHex<std::uint32_t>(value.substr(0, first));
    auto vendor = ParseHex<std::uint32_t>(value.substr(first + 1, second - first - 1));
    auto product = ParseHex<std::uint32_t>(value.substr(second + 1));
    // "0003:00003C72:00000003" gives bus 3, vendor 0x3C72 and product 3. Any part above 0xFFFF
    // rejects the whole value rather than being cut to 16 bits.
    if (!bus || !vendor || !product || *bus > 0xFFFF || *vendor > 0xFFFF || *product > 0xFFFF)
        return false;
    uevent.Bus = static_cast<std::uint16_t>(*bus);
    uevent.VendorId = static_cast<std::uint16_t>(*vendor);
    uevent.ProductId = static_cast<std::uint16_t>(*product);
    return true;
}

// The bcdDevice of the USB device that holds the HID device: the interface's parent.
std::uint16_t ReadUsbRevision(const std::filesystem::path& hidDevice)
{
    std::filesystem::path dir = hidDevice.parent_path();
    // The HID device's parent and that folder's parent are each tried in turn. The first bcdDevice
    // found decides, and an unparseable one gives 0 without looking further.
    for (int level = 0; level < 2 && !dir.empty(); ++level, dir = dir.parent_path())
    {
        if (auto text = ReadFile(dir / "bcdDevice"))
            return ParseHex<std::uint16_t>(TrimLineEnd(*text)).value_or(0);
    }
    return 0;
}

}  // namespace

std::optional<HidUevent> ParseHidUevent(std::string_view text)
{
    HidUevent uevent;
    bool haveId = false;
    while (!text.empty())
    {
        std::size_t end = text.find('\n');
        std::string_view line = TrimLineEnd(text.substr(0, end));
        // A last line with no newline is taken whole, and text empties, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        std::size_t equals = line.find('=');
        // Lines without '=' carry no field and are skipped.
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        if (key == "HID_ID")
            haveId = ParseHidId(value, uevent);
        else if (key == "HID_NAME")
            uevent.Name = value;
        else if (key == "HID_UNIQ")
            uevent.Uniq = value;
    }
    if (!haveId)
        return std::nullopt;
    return uevent;
}

std::optional<HidNodeInfo> ReadHidNode(const std::filesystem::path& hidrawDir)
{
    std::error_code error;
    // canonical resolves the "device" link, so the parent folders walked for bcdDevice are the
    // real sysfs ones and not the link's location.
    std::filesystem::path hidDevice = std::filesystem::canonical(hidrawDir / "device", error);
    if (error)
        return std::nullopt;

    auto ueventText = ReadFile(hidDevice / "uevent");
    auto descriptorText = ReadFile(hidDevice / "report_descriptor");
    if (!ueventText || !descriptorText)
        return std::nullopt;
    auto uevent = ParseHidUevent(*ueventText);
    if (!uevent)
        return std::nullopt;
    auto collections = ParseReportDescriptor(std::span(
        reinterpret_cast<const std::uint8_t*>(descriptorText->data()), descriptorText->size()));
    // A descriptor that parses but has no top-level collection is rejected as well as one that
    // fails to parse.
    if (!collections || collections->empty())
        return std::nullopt;

    HidNodeInfo info;
    info.Bus = uevent->Bus;
    info.VendorId = uevent->VendorId;
    info.ProductId = uevent->ProductId;
    // Revision is read only for USB and stays 0 on every other bus.
    info.Revision = uevent->Bus == HidBusUsb ? ReadUsbRevision(hidDevice) : 0;
    info.SerialNumber = uevent->Uniq;
    info.Collections = std::move(*collections);
    return info;
}

std::optional<unsigned> HidrawNumber(std::string_view nodeName)
{
    constexpr std::string_view Prefix = "hidraw";
    // "hidraw" alone is rejected. "hidraw12" gives 12, and "hidraw1a" fails the end check.
    if (!nodeName.starts_with(Prefix) || nodeName.size() == Prefix.size())
        return std::nullopt;
    unsigned number = 0;
    std::string_view digits = nodeName.substr(Prefix.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

}  // namespace platform

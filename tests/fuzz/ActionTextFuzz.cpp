// Feeds arbitrary bytes to the action text parser and checks that every element it returns is well
// formed, and that the lenient UTF-8 conversions agree with each other.
#include "model/ActionText.h"
#include "model/Utf8.h"

#include "device/DeviceState.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

namespace
{
// Reports what failed and aborts the process, so libFuzzer records the current input as a crash.
// The function returns only when condition holds.
void Require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "ActionTextFuzz: %s\n", what);
        std::abort();
    }
}

// Reads a varint the way the device does; fails the run when the payload ends inside it.
uint32_t ReadVarint(std::string_view data, size_t& offset)
{
    uint32_t value = 0;
    // Each byte adds seven low bits, least significant group first, at shifts 0, 7, 14, 21 and 28.
    // For example, 0x96 0x01 gives 0x16 | 1 << 7 = 150.
    for (int shift = 0; shift < 35; shift += 7)
    {
        Require(offset < data.size(), "payload ends inside a varint");
        const auto byte = static_cast<unsigned char>(data[offset++]);
        value |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
    Require(false, "varint longer than five bytes");
    return 0;
}

std::string_view Take(std::string_view data, size_t& offset, uint32_t length)
{
    // Written as length <= size - offset so the check cannot overflow. Offset never passes size,
    // because each read advances only over bytes already checked.
    Require(length <= data.size() - offset, "payload shorter than a length it declares");
    const std::string_view bytes = data.substr(offset, length);
    offset += length;
    return bytes;
}

void CheckElement(const ActionElement& element, size_t& textBytes)
{
    const std::string_view data = element.Data;
    size_t offset = 0;
    // Each kind's payload is walked field by field, and the final check demands that the walk used
    // up exactly the whole payload.
    switch (element.Info.Kind)
    {
    case ActionKind::Consumer:
    case ActionKind::Keyboard:
    case ActionKind::Mouse:
    case ActionKind::Joystick:
    case ActionKind::Device:
    {
        Require(element.Info.Name != nullptr, "catalogue element without a name");
        // Catalogue kinds must name an existing row with the same action code, and their payload
        // is the page varint followed by the usage varint.
        const ActionInfo* row = FindActionByName(element.Info.Name);
        Require(row && GetActionCode(*row) == GetActionCode(element.Info), "catalogue element names another row");
        Require(ReadVarint(data, offset) == element.Info.UsagePage, "page varint differs from the row");
        Require(ReadVarint(data, offset) == element.Info.Usage, "usage varint differs from the row");
        break;
    }
    case ActionKind::Text:
    {
        // A text payload is a length varint and that many bytes, which must be non-empty and free
        // of brackets. The sizes are summed so the total can be checked against the input length.
        const std::string_view run = Take(data, offset, ReadVarint(data, offset));
        Require(!run.empty() && run.find('[') == std::string_view::npos, "text run empty or holding a bracket");
        textBytes += run.size();
        break;
    }
    case ActionKind::Infrared:
    case ActionKind::Serial:
    {
        // The layout here is a repeat varint, two signal lengths, the two signals, then a name
        // prefixed by its length.
        ReadVarint(data, offset);  // any repeat time
        const uint32_t length1 = ReadVarint(data, offset);
        const uint32_t length2 = ReadVarint(data, offset);
        Require(length1 > 0 && length1 % 2 == 0 && length2 % 2 == 0, "signals are not whole, non-empty words");
        Take(data, offset, length1);
        Take(data, offset, length2);
        const std::string_view name = Take(data, offset, ReadVarint(data, offset));
        Require(SanitizeUtf8(name) == name, "signal name is not valid UTF-8");
        break;
    }
    default:
        Require(false, "element of a kind the parser never produces");
    }
    Require(offset == data.size(), "payload longer than its fields");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Four Bluetooth rows: the most the catalogue offers.
    {
        // The paired host is set under g_DeviceLock before the catalogue is rebuilt, so the
        // rebuilt catalogue holds the Bluetooth rows derived from it.
        std::lock_guard lock(g_DeviceLock);
        g_PairedHosts = {{3, "Host"}};
    }
    RebuildActionCatalog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);

    size_t textBytes = 0;
    for (const ActionElement& element : ParseActionText(text))
        CheckElement(element, textBytes);
    Require(textBytes <= text.size(), "text runs longer than the text");

    const std::string sanitized = SanitizeUtf8(text);
    // SanitizeUtf8 must match a round trip through the wide conversion, and sanitizing twice must
    // change nothing.
    Require(WideToUtf8(Utf8ToWide(text)) == sanitized, "decoding and sanitizing disagree");
    Require(SanitizeUtf8(sanitized) == sanitized, "sanitizing is not stable");
    return 0;
}

#include "model/ActionText.h"

#include "model/Utf8.h"

#include <cmath>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

int HexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Reads the "|"-separated fields of a signal token body from left to right.
class SignalTokenReader
{
public:
    explicit SignalTokenReader(std::wstring text) : m_Text(std::move(text)) {}

    // Everything up to and including the next "|", or to the end.
    void SkipField()
    {
        const size_t bar = m_Text.find(L'|', m_Pos);
        m_Pos = bar == std::wstring::npos ? m_Text.size() : bar + 1;
    }

    // The characters up to the next "|", which is consumed and not kept.
    std::wstring ReadField()
    {
        const size_t start = m_Pos;
        const size_t bar = m_Text.find(L'|', m_Pos);
        SkipField();
        return m_Text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
    }

    // One decimal number by formatted extraction in the "C" locale: 0 when none can be read, and the
    // largest double of the right sign for a number beyond the double range, as the stream reports it.
    double ReadNumber() const
    {
        std::string field;
        for (size_t i = m_Pos; i < m_Text.size() && m_Text[i] != L'|'; ++i)
            field += static_cast<uint32_t>(m_Text[i]) < 0x80 ? static_cast<char>(m_Text[i]) : '\x7F';  // non-ASCII ends the number
        std::istringstream in(field);
        in.imbue(std::locale::classic());
        double value = 0;
        in >> value;
        return value;
    }

    // 16-bit hexadecimal words separated by white space, each an optional "0x" and one or more digits
    // (a "0x" that no digit follows is no word: formatted extraction fails on it); reading stops at the
    // first item that is no such word or exceeds FFFF, which is not stored.
    std::string ReadSignal()
    {
        std::string signal;
        for (;;)
        {
            while (m_Pos < m_Text.size() && IsBlank(m_Text[m_Pos]))
                ++m_Pos;
            const std::optional<uint16_t> word = ReadWord();
            if (!word)
                return signal;
            signal += static_cast<char>(*word >> 8);
            signal += static_cast<char>(*word & 0xFF);
        }
    }

private:
    // The word at the position; none when there is no hexadecimal digit or the value exceeds FFFF.
    std::optional<uint16_t> ReadWord()
    {
        size_t pos = m_Pos;
        if (pos + 1 < m_Text.size() && m_Text[pos] == L'0' && (m_Text[pos + 1] == L'x' || m_Text[pos + 1] == L'X'))
            pos += 2;
        if (pos >= m_Text.size() || HexDigitValue(m_Text[pos]) < 0)
            return std::nullopt;
        uint32_t value = 0;
        for (; pos < m_Text.size() && HexDigitValue(m_Text[pos]) >= 0; ++pos)
        {
            // Only overflow matters past FFFF: stop growing so that any length of digits is safe.
            if (value <= 0xFFFF)
                value = value << 4 | static_cast<uint32_t>(HexDigitValue(m_Text[pos]));
        }
        m_Pos = pos;
        if (value > 0xFFFF)
            return std::nullopt;
        return static_cast<uint16_t>(value);
    }

    std::wstring m_Text;
    size_t m_Pos = 0;
};

ActionElement MakeElement(ActionKind kind, std::string data)
{
    return {ActionInfo{kind, 0, 0, nullptr, 0}, std::move(data)};
}

std::string EncodeLength(size_t length)
{
    return EncodeVarint(static_cast<uint32_t>(length));
}

void AppendTextRun(std::vector<ActionElement>& elements, std::string_view run)
{
    if (!run.empty())
        elements.push_back(MakeElement(ActionKind::Text, EncodeLength(run.size()).append(run)));
}

void AppendToken(std::vector<ActionElement>& elements, std::string_view body)
{
    if (const ActionInfo* row = FindActionByName(std::string(body)))
    {
        elements.push_back({*row, EncodeVarint(row->UsagePage) + EncodeVarint(row->Usage)});
        return;
    }

    ActionKind kind;
    if (body.starts_with(g_InfraredPrefix))
        kind = ActionKind::Infrared;
    else if (body.starts_with(g_SerialPrefix))
        kind = ActionKind::Serial;
    else
        return;

    const InfraredAction action = ParseInfraredAction(body);
    if (action.Signal1.empty())
        return;
    std::string data = EncodeVarint(RepeatTimeToMilliseconds(action.Seconds));
    data += EncodeLength(action.Signal1.size());
    data += EncodeLength(action.Signal2.size());
    data += action.Signal1;
    data += action.Signal2;
    data += EncodeLength(action.Name.size());
    data += action.Name;
    elements.push_back(MakeElement(kind, std::move(data)));
}
}

std::string EncodeVarint(uint32_t value)
{
    std::string bytes;
    while (value >= 0x80 && bytes.size() < 4)
    {
        bytes += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes += static_cast<char>(value);
    return bytes;
}

InfraredAction ParseInfraredAction(std::string_view body)
{
    SignalTokenReader reader(Utf8ToWide(body));
    InfraredAction action;
    reader.SkipField();  // the word "Infrared" or "Serial"
    action.Name = WideToUtf8(reader.ReadField());
    action.Seconds = reader.ReadNumber();
    reader.SkipField();
    action.Signal1 = reader.ReadSignal();
    reader.SkipField();
    action.Signal2 = reader.ReadSignal();
    return action;
}

uint32_t RepeatTimeToMilliseconds(double seconds)
{
    constexpr uint32_t Largest = std::numeric_limits<uint32_t>::max();
    const double milliseconds = seconds * 1000.0;
    if (!(milliseconds > 0))  // negative, zero or not a number
        return 0;
    if (milliseconds >= Largest)
        return Largest;
    return static_cast<uint32_t>(std::llround(milliseconds));
}

std::vector<ActionElement> ParseActionText(std::string_view text)
{
    std::vector<ActionElement> elements;
    size_t pos = 0;
    for (;;)
    {
        const size_t open = text.find('[', pos);
        AppendTextRun(elements, text.substr(pos, open == std::string_view::npos ? std::string_view::npos : open - pos));
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find(']', open + 1);
        if (close == std::string_view::npos)
            break;  // an unclosed "[" and everything after it give nothing
        AppendToken(elements, text.substr(open + 1, close - open - 1));
        pos = close + 1;
    }
    return elements;
}

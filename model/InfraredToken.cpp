#include "model/InfraredToken.h"

#include "model/ActionText.h"

#include <charconv>

std::string RemoveTokenFieldCharacters(std::string_view text)
{
    // The three are ASCII, so they never occur inside a multi-byte UTF-8 character.
    std::string field;
    field.reserve(text.size());
    for (char c : text)
    {
        if (c != '|' && c != '[' && c != ']')
            field += c;
    }
    return field;
}

std::string FormatRepeatInterval(double seconds)
{
    char buffer[64];
    // The shortest digits that read back exactly, in the form "%g" would choose; adding 0.0 turns -0 into 0.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds + 0.0, std::chars_format::general);
    return std::string(buffer, result.ptr);
}

std::string ComposeInfraredTokenBody(const InfraredTokenFields& fields)
{
    std::string body(g_InfraredPrefix);
    body += '|';
    body += RemoveTokenFieldCharacters(fields.Name);
    body += '|';
    if (fields.RepeatInterval)
        body += FormatRepeatInterval(*fields.RepeatInterval);
    body += '|';
    body += RemoveTokenFieldCharacters(fields.Signal);
    if (fields.SecondSignal)
    {
        body += '|';
        body += RemoveTokenFieldCharacters(*fields.SecondSignal);
    }
    return body;
}

// The body of an infrared token as the remote-control action is composed from its fields: "Infrared|name|
// interval|signal" with "|second signal" for paired signals. The action text language reads it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The repeat intervals an infrared action may have, in seconds.
constexpr double g_MinRepeatInterval = 0.0;
constexpr double g_MaxRepeatInterval = 60.0;

struct InfraredTokenFields
{
    std::string Name;                         // UTF-8
    std::optional<double> RepeatInterval;     // seconds; none: the action does not repeat
    std::string Signal;                       // the signal's words as text
    std::optional<std::string> SecondSignal;  // paired signals only
};

// The text without "|", "[" and "]", which would end the field or the token.
std::string RemoveTokenFieldCharacters(std::string_view text);

// The shortest decimal text that reads back as exactly the same number, in the "C" locale.
std::string FormatRepeatInterval(double seconds);

// The token body of the fields, each freed of the characters that would end it.
std::string ComposeInfraredTokenBody(const InfraredTokenFields& fields);

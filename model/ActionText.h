// The action text language: plain text runs and bracketed tokens ("[Joystick Mode]", infrared and serial
// signal tokens) parsed into the elements that the device's action encoding stores.
#pragma once

#include "model/ActionCatalog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Token bodies that are no catalogue name and begin with these words are signal tokens.
constexpr std::string_view g_InfraredPrefix = "Infrared";
constexpr std::string_view g_SerialPrefix = "Serial";

// One element of a parsed action text.
struct ActionElement
{
    // A catalogue element carries a copy of its row; Text, Infrared and Serial elements set only the kind.
    ActionInfo Info;
    // The payload in the device's byte form; its numbers are varints.
    std::string Data;
};

// The fields of an infrared or serial token body: "Infrared|name|seconds|words|words".
struct InfraredAction
{
    std::string Name;     // UTF-8
    double Seconds = 0;   // the repeat time
    std::string Signal1;  // each 16-bit word as two bytes, high byte first
    std::string Signal2;
};

// The unsigned LEB128 form of a 32-bit value: seven bits per byte, low group first, one to five bytes.
std::string EncodeVarint(uint32_t value);

// Reads a signal token body field by field; a field that cannot be read leaves its value empty or 0.
InfraredAction ParseInfraredAction(std::string_view body);

// A repeat time in whole milliseconds, rounded to the nearest so that a time written back as seconds
// reads back unchanged. Negative and unreadable times give 0; times beyond the 32-bit range give its maximum.
uint32_t RepeatTimeToMilliseconds(double seconds);

// The elements of an action text in text order. Never fails on content: tokens that name nothing, signal
// tokens without a first signal and an unclosed "[" give no element. Needs a rebuilt catalogue.
std::vector<ActionElement> ParseActionText(std::string_view text);

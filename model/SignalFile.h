// Remote-control signal files: text files holding the words of an infrared signal, imported into an action.
// They come from outside, so their size is bounded and their bytes are taken as they are.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The largest signal file read; a signal of a few hundred words takes a few kilobytes.
constexpr std::size_t g_MaxSignalFileSize = std::size_t(1) << 20;

enum class SignalFileStatus
{
    Read,
    CannotRead,  // missing, no regular file, unreadable, or out of memory
    TooLarge,    // more than g_MaxSignalFileSize bytes
};

struct SignalFile
{
    SignalFileStatus Status = SignalFileStatus::CannotRead;
    std::string Text;   // UTF-8; empty unless read
    std::string Error;  // unless read: what went wrong, naming the file
};

// The text of signal file bytes: they end at the first zero byte, line breaks and all other characters stay, and
// malformed UTF-8 becomes U+FFFD.
std::string SignalTextFromBytes(std::string_view bytes);

// Reads the whole file as ReadChosenFile does, never more than g_MaxSignalFileSize bytes.
SignalFile ReadSignalFileText(const std::filesystem::path& path);

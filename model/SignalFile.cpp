/*
 * Turns a chosen file into signal text: at most g_MaxSignalFileSize bytes are read, cut at the
 * first zero byte and sanitized, and each read failure becomes a status with the exception's
 * message.
 */
#include "model/SignalFile.h"

#include "model/ChosenFile.h"
#include "model/Utf8.h"

std::string SignalTextFromBytes(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    return SanitizeUtf8(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

SignalFile ReadSignalFileText(const std::filesystem::path& path)
{
    try
    {
        return {SignalFileStatus::Read, SignalTextFromBytes(ReadChosenFile(path, g_MaxSignalFileSize)), {}};
    }
    catch (const FileTooLargeError& e)
    {
        return {SignalFileStatus::TooLarge, {}, e.what()};
    }
    catch (const FileError& e)
    {
        return {SignalFileStatus::CannotRead, {}, e.what()};
    }
}

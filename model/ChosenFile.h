// Files the user chose in an open dialog (settings files, firmware images, remote-control signals): only a regular
// file is read, never more than its kind can hold, and never by waiting on a pipe or a device. A failure names the
// file and says why, in the system's words.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

// A file that could not be read or written. what() is the whole sentence; Cause() the system's reason alone.
class FileError : public std::runtime_error
{
public:
    enum class Operation
    {
        Read,
        Write,
    };

    FileError(const std::filesystem::path& path, Operation operation, const std::string& cause);

    const std::filesystem::path& Path() const noexcept { return m_Path; }
    const std::string& Cause() const noexcept { return m_Cause; }

private:
    std::filesystem::path m_Path;
    std::string m_Cause;
};

// A regular file that holds more than its kind allows.
class FileTooLargeError : public FileError
{
public:
    FileTooLargeError(const std::filesystem::path& path, std::size_t maxSize);
};

// The system's text for an errno value ("Permission denied"), in English as the program's own texts are.
std::string SystemErrorText(int error);

// The bytes of the file, at most maxSize of them. Throws FileError when it cannot be opened or read or is no
// regular file (a folder, a pipe, a device), FileTooLargeError when it holds more than maxSize bytes.
std::string ReadChosenFile(const std::filesystem::path& path, std::size_t maxSize);

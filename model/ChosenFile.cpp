/*
 * Reads a file the user chose into a string and turns each failure into a FileError whose message
 * names the file and gives the system's C-locale reason. ReadChosenFile opens a descriptor held by
 * FileDescriptor, checks the opened object with fstat, then reads to end of file. The buffer may
 * grow only to maxSize + 1 bytes, and filling it completely means the file is too large.
 */
#include "model/ChosenFile.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace
{

// Closes its descriptor when it leaves scope, so each throw in ReadChosenFile releases it; copying
// is deleted so the descriptor is closed only once.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    ~FileDescriptor()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

// Whole mebibytes print as such and anything else in bytes: 4194304 gives "4 MiB", 1000 gives
// "1000 bytes" and 0 gives "0 MiB".
std::string SizeText(std::size_t size)
{
    constexpr std::size_t MiB = std::size_t(1) << 20;
    if (size % MiB == 0)
        return std::to_string(size / MiB) + " MiB";
    return std::to_string(size) + " bytes";
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& path, int error)
{
    throw FileError(path, FileError::Operation::Read, SystemErrorText(error));
}

}  // namespace

FileError::FileError(const std::filesystem::path& path, Operation operation, const std::string& cause)
    : std::runtime_error("The file \"" + path.string() + "\" could not be " +
                         (operation == Operation::Read ? "read" : "written") + ": " + cause + "."),
      m_Path(path),
      m_Cause(cause)
{
}

FileTooLargeError::FileTooLargeError(const std::filesystem::path& path, std::size_t maxSize)
    : FileError(path, Operation::Read, SystemErrorText(EFBIG) + " (more than " + SizeText(maxSize) + ")")
{
}

std::string SystemErrorText(int error)
{
    // In the program's own language, whatever the user's locale: the sentence around it is English.
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return english ? ::strerror_l(error, english) : "error " + std::to_string(error);
}

std::string ReadChosenFile(const std::filesystem::path& path, std::size_t maxSize)
{
    // Non-blocking, so that opening a pipe does not wait for a writer; a regular file reads as usual.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        ThrowReadError(path, errno);
    struct stat status{};
    // fstat on the open descriptor describes the very object that will be read, whatever the path
    // names afterwards.
    if (::fstat(file.Get(), &status) != 0)
        ThrowReadError(path, errno);
    if (S_ISDIR(status.st_mode))
        ThrowReadError(path, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw FileError(path, FileError::Operation::Read, "Not a regular file");
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > maxSize)
        throw FileTooLargeError(path, maxSize);

    try
    {
        // One byte more than the size fstat gave tells a file that grew since.
        std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
        std::size_t length = 0;
        for (;;)
        {
            // For a 10-byte file with maxSize 16, the buffer has 11 bytes, the first read fills 10
            // and the next returns 0. If the file has grown to 20 bytes, all 11 fill, the buffer
            // grows to min(22, 17) = 17, and once those 17 are full the size check throws
            // FileTooLargeError.
            if (length == bytes.size())
            {
                if (bytes.size() > maxSize)
                    throw FileTooLargeError(path, maxSize);
                bytes.resize(std::min(bytes.size() * 2, maxSize + 1));
            }
            const ssize_t got = ::read(file.Get(), bytes.data() + length, bytes.size() - length);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ThrowReadError(path, errno);
            if (got == 0)
                break;
            length += static_cast<std::size_t>(got);
        }
        bytes.resize(length);
        return bytes;
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation of the buffer, at any size up to maxSize + 1, is reported as a read
        // error with ENOMEM; FileError and FileTooLargeError thrown inside the try block pass
        // through this handler.
        ThrowReadError(path, ENOMEM);
    }
}

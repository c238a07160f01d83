#include "model/SignalFile.h"

#include "model/Utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

namespace
{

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

SignalFile Failed(SignalFileStatus status)
{
    return {status, std::string()};
}

}  // namespace

std::string SignalTextFromBytes(std::string_view bytes)
{
    const size_t zero = bytes.find('\0');
    return SanitizeUtf8(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

SignalFile ReadSignalFileText(const std::filesystem::path& path)
{
    // Non-blocking, so that opening a pipe does not wait for a writer; a regular file reads as usual.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return Failed(SignalFileStatus::CannotRead);
    struct stat status{};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Failed(SignalFileStatus::CannotRead);
    if (status.st_size > static_cast<off_t>(g_MaxSignalFileSize))
        return Failed(SignalFileStatus::TooLarge);

    try
    {
        // One byte more than allowed tells a file that grew since fstat.
        std::string bytes(static_cast<size_t>(status.st_size) + 1, '\0');
        size_t length = 0;
        for (;;)
        {
            if (length == bytes.size())
            {
                if (bytes.size() > g_MaxSignalFileSize)
                    return Failed(SignalFileStatus::TooLarge);
                bytes.resize(std::min(bytes.size() * 2, g_MaxSignalFileSize + 1));
            }
            const ssize_t got = ::read(file.Get(), bytes.data() + length, bytes.size() - length);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Failed(SignalFileStatus::CannotRead);
            if (got == 0)
                break;
            length += static_cast<size_t>(got);
        }
        bytes.resize(length);
        return {SignalFileStatus::Read, SignalTextFromBytes(bytes)};
    }
    catch (const std::bad_alloc&)
    {
        return Failed(SignalFileStatus::CannotRead);
    }
}

#include "platform/InstanceLock.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// A hint longer than this is not one of ours.
constexpr std::size_t HintLimit = 512;

std::string HostName()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return std::string();
    return std::string(name.data());
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

InstanceLock::InstanceLock(std::string path) : m_Path(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::State InstanceLock::TryLock()
{
    if (m_File >= 0)
        return State::Held;
    // The holder removes the file before it lets go, so a lock taken on a file that is no longer at the path is no
    // lock: whoever opens the path now gets another file. Open again then.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int file = ::open(m_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (file < 0)
            return State::Failed;
        int locked;
        do
            locked = ::flock(file, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
        {
            const int error = errno;
            ::close(file);
            return error == EWOULDBLOCK ? State::Taken : State::Failed;
        }
        struct stat opened{}, named{};
        if (::fstat(file, &opened) == 0 && ::lstat(m_Path.c_str(), &named) == 0 && SameFile(opened, named))
        {
            m_File = file;
            WriteHint();
            return State::Held;
        }
        ::close(file);
    }
    // Removed under us each time: someone else is at it.
    return State::Taken;
}

void InstanceLock::WriteHint()
{
    const std::string hint = std::to_string(::getpid()) + '\n' + HostName() + '\n';
    if (::ftruncate(m_File, 0) != 0)
        return;
    // Only a hint: a short write leaves a file that names nobody.
    [[maybe_unused]] const ssize_t written = ::pwrite(m_File, hint.data(), hint.size(), 0);
}

void InstanceLock::Release()
{
    if (m_File < 0)
        return;
    ::unlink(m_Path.c_str());
    ::close(m_File);
    m_File = -1;
}

pid_t InstanceLock::HolderHint() const
{
    const int file = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return 0;
    std::array<char, HintLimit> buffer{};
    const ssize_t size = ::read(file, buffer.data(), buffer.size());
    ::close(file);
    if (size <= 0)
        return 0;

    // "<pid>\n<host>\n"; a lock file of an earlier version has a line between them, so the host is the last line.
    std::string_view text(buffer.data(), std::size_t(size));
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos)
        return 0;
    const std::string_view number = text.substr(0, firstEnd);
    const std::string_view host = text.substr(text.rfind('\n') + 1);
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), pid);
    if (error != std::errc() || end != number.data() + number.size() || pid <= 0 || pid == ::getpid())
        return 0;
    if (host != HostName())
        return 0;
    // A number reused since cannot be told from the holder; one that no process has is left out.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return 0;
    return pid;
}

}  // namespace platform

#include "platform/InstanceLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// A lock file longer than this is not one of ours.
constexpr std::size_t HolderTextLimit = 512;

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

// At most `limit` bytes from the start of the open file.
std::string ReadStart(int file, std::size_t limit)
{
    std::string text(limit, '\0');
    std::size_t size = 0;
    while (size < limit)
    {
        const ssize_t read = ::pread(file, text.data() + size, limit - size, off_t(size));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        size += std::size_t(read);
    }
    text.resize(size);
    return text;
}

std::string ReadStart(const std::string& path, std::size_t limit)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return std::string();
    std::string text = ReadStart(file, limit);
    ::close(file);
    return text;
}

// The id of this run of this machine's kernel; empty when unknown.
std::string BootId()
{
    std::string id = ReadStart("/proc/sys/kernel/random/boot_id", 64);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

// When the process started, in clock ticks since boot (the 22nd field of /proc/<pid>/stat); empty when unknown.
std::string StartTime(pid_t pid)
{
    const std::string stat = ReadStart("/proc/" + std::to_string(pid) + "/stat", 1024);
    // The second field, the command in parentheses, may hold spaces and parentheses itself.
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return std::string();
    ++at;
    for (int field = 3;; ++field)
    {
        at = stat.find_first_not_of(' ', at);
        if (at == std::string::npos)
            return std::string();
        const std::size_t end = std::min(stat.find(' ', at), stat.size());
        if (field == 22)
            return stat.substr(at, end - at);
        at = end;
    }
}

// What a lock file says of its holder; a field that the file does not give is empty.
struct Holder
{
    pid_t Process = 0;
    std::string Host;
    std::string BootId;
    std::string StartTime;
};

// Ours: process number, host, boot id, start time, a line each.
std::string OwnHolderText()
{
    const pid_t self = ::getpid();
    return std::to_string(self) + '\n' + HostName() + '\n' + BootId() + '\n' + StartTime(self) + '\n';
}

// Ours, or an earlier version's, which has five lines: process number, program name, host, machine id, boot id.
Holder ParseHolder(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty())
    {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const auto line = [&lines](std::size_t index) {
        return index < lines.size() ? std::string(lines[index]) : std::string();
    };
    Holder holder;
    const std::string number = line(0);
    pid_t process = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), process);
    if (error == std::errc() && end == number.data() + number.size() && process > 0)
        holder.Process = process;
    const bool earlierVersion = lines.size() >= 5;
    holder.Host = line(earlierVersion ? 2 : 1);
    holder.BootId = line(earlierVersion ? 4 : 2);
    holder.StartTime = earlierVersion ? std::string() : line(3);
    return holder;
}

// Whether the holder runs now on this host. A process number given to another process since, after a restart or
// not, is told apart by the boot id and the start time where the file gives them. The boot id names this machine's
// running kernel whatever the host is called now; a holder that can only be matched by the host's name and names
// another cannot be checked from here, and keeps nothing.
bool RunsHere(const Holder& holder)
{
    if (holder.Process <= 0)
        return false;
    if (holder.BootId.empty() ? holder.Host != HostName() : holder.BootId != BootId())
        return false;
    if (::kill(holder.Process, 0) != 0 && errno != EPERM)
        return false;
    return holder.StartTime.empty() || holder.StartTime == StartTime(holder.Process);
}

// flock's answers that mean the file system takes no such locks at all.
bool RefusesFileLocks(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// What is at a path where the file itself is the lock.
enum class LockFile
{
    Gone,
    Live,      // its holder runs
    Stale,     // its holder no longer runs, or it names none
    Unusable,  // not a file that can be judged
};

LockFile Judge(const std::string& path, struct stat& judged)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return errno == ENOENT ? LockFile::Gone : LockFile::Unusable;
    const bool regular = ::fstat(file, &judged) == 0 && S_ISREG(judged.st_mode);
    const Holder holder = regular ? ParseHolder(ReadStart(file, HolderTextLimit)) : Holder();
    ::close(file);
    if (!regular)
        return LockFile::Unusable;
    return RunsHere(holder) ? LockFile::Live : LockFile::Stale;
}

// Removes the file at the path when it is stale; what is there afterwards, as far as is known. A file that took its
// place between the look and the removal must stay: whatever is at the path is moved under a name of our own first,
// and put back unless it is the very file that was judged.
LockFile RemoveIfStale(const std::string& path, const std::string& aside)
{
    struct stat judged{};
    const LockFile found = Judge(path, judged);
    if (found != LockFile::Stale)
        return found;
    if (::rename(path.c_str(), aside.c_str()) != 0)
        return errno == ENOENT ? LockFile::Gone : LockFile::Unusable;
    struct stat moved{};
    if (::lstat(aside.c_str(), &moved) == 0 && SameFile(moved, judged))
    {
        ::unlink(aside.c_str());
        return LockFile::Gone;
    }
    // A link never replaces a file: should yet another have come meanwhile, that one stays.
    [[maybe_unused]] const int restored = ::link(aside.c_str(), path.c_str());
    ::unlink(aside.c_str());
    return LockFile::Live;
}

bool NamesFile(const std::string& path, int file)
{
    struct stat opened{}, named{};
    return ::fstat(file, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

enum class Link
{
    Made,
    Exists,
    Failed,
};

// Links our own file, at `own` and open as `file`, to the path, which fails while any file is there. NFS may answer
// EEXIST to a link that it made, when its first reply went missing: the path names our own file then.
Link LinkOwnFile(const std::string& own, int file, const std::string& path)
{
    if (::link(own.c_str(), path.c_str()) == 0)
        return Link::Made;
    const int error = errno;
    if (NamesFile(path, file))
        return Link::Made;
    return error == EEXIST ? Link::Exists : Link::Failed;
}

}  // namespace

InstanceLock::InstanceLock(std::string path, FileLockCall fileLock) : m_Path(std::move(path)), m_FileLock(fileLock)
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
    if (!m_FileLocksRefused)
    {
        const State state = TryFileLock();
        if (!m_FileLocksRefused)
            return state;
    }
    return TryExclusiveFile();
}

InstanceLock::State InstanceLock::TryFileLock()
{
    // The holder removes the file before it lets go, so a lock taken on a file that is no longer at the path is no
    // lock: whoever opens the path now gets another file. Open again then.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int file = ::open(m_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (file < 0)
            return State::Failed;
        int locked;
        do
            locked = m_FileLock(file, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0)
        {
            const int error = errno;
            ::close(file);
            // The file this left, if it made one, names nobody: the file itself as the lock takes it as stale.
            m_FileLocksRefused = RefusesFileLocks(error);
            return error == EWOULDBLOCK ? State::Taken : State::Failed;
        }
        if (NamesFile(m_Path, file))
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
    const std::string text = OwnHolderText();
    if (::ftruncate(m_File, 0) != 0)
        return;
    // Only a hint under the kernel's lock: a short write leaves a file that names nobody.
    [[maybe_unused]] const ssize_t written = ::pwrite(m_File, text.data(), text.size(), 0);
}

InstanceLock::State InstanceLock::TryExclusiveFile()
{
    // Written whole under a name of our own first, then linked to the path, which fails while any file is there: no
    // start ever reads a lock file half written and takes it for stale. NFS makes a hard link whole or not at all.
    std::string own = m_Path + ".XXXXXX";
    const int file = ::mkostemp(own.data(), O_CLOEXEC);
    if (file < 0)
        return State::Failed;
    const std::string text = OwnHolderText();
    State state = State::Failed;
    if (::write(file, text.data(), text.size()) == ssize_t(text.size()))
    {
        // Removing a stale file takes a round or two; a start that slips in meanwhile gets the lock.
        state = State::Taken;
        for (int round = 0; round < 4 && state == State::Taken; ++round)
        {
            const Link linked = LinkOwnFile(own, file, m_Path);
            struct stat found{};
            if (linked != Link::Exists)
                state = linked == Link::Made ? State::Held : State::Failed;
            else if (const LockFile there = Judge(m_Path, found); there == LockFile::Unusable)
                state = State::Failed;
            else if (there == LockFile::Live)
                break;
            else if (there == LockFile::Stale)
                state = RemoveStaleFile(own, file);
        }
    }
    ::unlink(own.c_str());
    if (state == State::Held)
        m_File = file;
    else
        ::close(file);
    return state;
}

InstanceLock::State InstanceLock::RemoveStaleFile(const std::string& own, int file) const
{
    // Starts that found the same stale file take turns: only the one whose own file is linked at the second path
    // removes it, so none of them ever moves away a file that another has just put in its place. A start that died
    // in its turn leaves a stale file there, which goes the same way as any.
    const std::string turn = m_Path + ".turn";
    const Link linked = LinkOwnFile(own, file, turn);
    if (linked == Link::Failed)
        return State::Failed;
    const LockFile left =
        linked == Link::Made ? RemoveIfStale(m_Path, own + ".stale") : RemoveIfStale(turn, own + ".stale");
    if (linked == Link::Made && NamesFile(turn, file))
        ::unlink(turn.c_str());
    return left == LockFile::Unusable ? State::Failed : State::Taken;
}

void InstanceLock::Release()
{
    if (m_File < 0)
        return;
    // Only our own file goes: should another start have put its own in its place, that one stays.
    if (NamesFile(m_Path, m_File))
        ::unlink(m_Path.c_str());
    ::close(m_File);
    m_File = -1;
}

pid_t InstanceLock::HolderHint() const
{
    const int file = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return 0;
    const Holder holder = ParseHolder(ReadStart(file, HolderTextLimit));
    ::close(file);
    if (holder.Process == ::getpid() || !RunsHere(holder))
        return 0;
    return holder.Process;
}

}  // namespace platform

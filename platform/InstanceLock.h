// An exclusive lock on a file that only a living process can hold, kept for as long as this object lives.
//
// Where the file system takes them, the lock is the kernel's lock (flock) on the open file: the kernel drops it when
// the process ends, however it ends, so a file left behind by a crash never counts as held, whatever it contains.
// Where the file system refuses them (NFS without a lock daemon, some FUSE file systems), the lock is the file itself,
// put in place whole by a hard link only while no file is there; a file whose holder no longer runs on this host is
// moved away and the lock taken again, so a crash still never blocks.
//
// The holder writes its process number, host, boot id and process start time into the file. With the kernel's lock
// that is only a hint for messages about the holder; without it, it is what decides whether the holder still runs.
#pragma once

#include <string>

#include <sys/file.h>
#include <sys/types.h>

namespace platform
{

class InstanceLock
{
public:
    enum class State
    {
        Held,    // this object holds the lock
        Taken,   // another open file, or a living holder, holds it
        Failed,  // the file cannot be opened or locked either way
    };

    // flock(2) or a stand-in with its signature and errors.
    using FileLockCall = int (*)(int file, int operation);

    explicit InstanceLock(std::string path, FileLockCall fileLock = ::flock);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting; Held at once when this object already holds it.
    State TryLock();
    // Removes the file, when it is still this object's, and gives the lock up.
    void Release();

    // The process the file names, when it runs on this host and is not this one; 0 when that is not known.
    pid_t HolderHint() const;

private:
    // The kernel's lock; Failed with m_FileLocksRefused set when the file system refuses it.
    State TryFileLock();
    void WriteHint();
    // The file itself as the lock.
    State TryExclusiveFile();
    // Removes the file at the path when its holder no longer runs; Taken when the path may be free now.
    State RemoveStaleFile(const std::string& own, int file) const;

    std::string m_Path;
    FileLockCall m_FileLock;
    bool m_FileLocksRefused = false;
    int m_File = -1;
};

}  // namespace platform

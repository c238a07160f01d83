// An exclusive lock on a file that only a living process can hold: the kernel's lock (flock) on the open file, kept
// for as long as this object lives. The kernel drops it when the process ends, however it ends, so a file left behind
// by a crash never counts as held, whatever it contains. The holder writes its process number, host, boot id and
// start time into the file; that is only a hint for messages about the holder, never what decides.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform
{

class InstanceLock
{
public:
    enum class State
    {
        Held,    // this object holds the lock
        Taken,   // another open file holds it
        Failed,  // the file cannot be opened or locked
    };

    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting; Held at once when this object already holds it.
    State TryLock();
    // Removes the file and gives the lock up.
    void Release();

    // The process the file names, when it runs on this host and is not this one; 0 when that is not known.
    pid_t HolderHint() const;

private:
    void WriteHint();

    std::string m_Path;
    int m_File = -1;
};

}  // namespace platform

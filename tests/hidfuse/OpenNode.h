// One open of a served hidraw node, answering as the kernel's hidraw driver does: feature and output reports by
// ioctl (output also by write), input reports queued per open file from the moment it was opened, poll with
// wake-ups, and once the device is gone ENODEV for transfers, EIO for a read of an empty queue and POLLHUP.
#pragma once

#include "platform/HidBackend.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

struct fuse_pollhandle;

namespace hidfuse
{

class OpenNode
{
public:
    // connection: the emulated device's side; nullptr for a device that answers nothing. Input reports are taken
    // from it from now on.
    explicit OpenNode(std::unique_ptr<platform::HidConnection> connection);
    ~OpenNode();
    OpenNode(const OpenNode&) = delete;
    OpenNode& operator=(const OpenNode&) = delete;

    // The file operations: a count of bytes, or a negative errno.
    int Read(std::span<std::uint8_t> out, bool nonBlocking);
    int Write(std::span<const std::uint8_t> report);
    // outputRequest false answers HIDIOCSOUTPUT as kernels before 5.11 do (ENOTTY).
    int Ioctl(unsigned int request, void* data, bool outputRequest);
    // The events ready now; keeps handle (when not null) to wake the poller on the next change.
    unsigned Poll(fuse_pollhandle* handle);

    // The device behind the node is gone.
    void MarkGone();
    // The next read answers -error before it looks at the queue (EINTR, EAGAIN: a read that must be repeated).
    void FailNextRead(int error);

private:
    void OnInput(bool timedOut);
    void WakeLocked();  // with m_Mutex held

    std::unique_ptr<platform::HidConnection> m_Connection;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::vector<std::uint8_t>> m_Input;
    std::deque<int> m_ReadErrors;
    bool m_Gone = false;
    fuse_pollhandle* m_PollHandle = nullptr;
    std::unique_ptr<platform::ReadWait> m_Wait;  // last: ended first, before the rest goes
};

}  // namespace hidfuse

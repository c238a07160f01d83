// Serves one open hidraw file from an emulated device's connection. The constructor registers a
// read wait and starts one read, and OnInput, called by that wait, queues each report or input
// failure, starts the next read and wakes blocked readers and the kept poll handle. Read drains
// the queued errors first, then the reports, and only then answers EIO once gone. Write and Ioctl
// check the gone flag and forward synchronously to the connection. The queue, error list, gone
// flag and poll handle are shared under m_Mutex.
#define FUSE_USE_VERSION 312
#include "tests/hidfuse/OpenNode.h"

#include <fuse3/fuse.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace hidfuse
{
namespace
{

using Report = std::array<std::uint8_t, platform::HidConnection::ReportSize>;

// Long: the wait only carries reads; its time-outs mean nothing here.
constexpr auto InputWaitPeriod = std::chrono::minutes(1);

// Statuses not listed here become EIO.
int ErrnoOf(platform::HidStatus status)
{
    switch (status)
    {
    case platform::HidStatus::Ok:
        return 0;
    case platform::HidStatus::NotConnected:
        return ENODEV;
    case platform::HidStatus::InvalidFunction:
        return EPIPE;  // the device stalled the request
    case platform::HidStatus::TimedOut:
        return ETIMEDOUT;
    default:
        return EIO;
    }
}

// Truncates longer input to ReportSize and zero-pads shorter input; three bytes give a report
// whose remaining bytes are zero.
Report ReportOf(std::span<const std::uint8_t> bytes)
{
    Report report{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), report.size()), report.begin());
    return report;
}

}  // namespace

OpenNode::OpenNode(std::unique_ptr<platform::HidConnection> connection) : m_Connection(std::move(connection))
{
    // With no connection no wait is registered and no read started, so the queue stays empty until
    // MarkGone.
    if (!m_Connection)
        return;
    m_Wait = m_Connection->RegisterReadWait([this](bool timedOut) { OnInput(timedOut); }, InputWaitPeriod);
    if (!m_Connection->BeginRead(platform::HidConnection::ReportSize))
        MarkGone();
}

OpenNode::~OpenNode()
{
    // The wait is unregistered first so OnInput cannot run while the connection is released; a
    // kept poll handle is destroyed without a notification.
    if (m_Wait)
        m_Wait->Unregister();
    m_Wait.reset();
    m_Connection.reset();
    if (m_PollHandle != nullptr)
        fuse_pollhandle_destroy(m_PollHandle);
}

void OpenNode::OnInput(bool timedOut)
{
    if (timedOut)
        return;
    Report buffer{};
    platform::HidResult result = m_Connection->GetReadResult(buffer);
    std::lock_guard lock(m_Mutex);
    // Nothing has arrived and the read is still outstanding, so no new read is started.
    if (result.Status == platform::HidStatus::Pending)
        return;
    if (result.Status == platform::HidStatus::NotConnected)
    {
        m_Gone = true;
        WakeLocked();
        return;
    }
    // A success is queued trimmed to result.Bytes; a failure leaves a single EIO for the host's
    // next read.
    if (result)
        m_Input.emplace_back(buffer.begin(), buffer.begin() + std::min(result.Bytes, buffer.size()));
    else
        m_ReadErrors.push_back(EIO);  // the device's input failed: the host's next read says so
    if (!m_Connection->BeginRead(buffer.size()))
        m_Gone = true;
    WakeLocked();
}

void OpenNode::WakeLocked()
{
    // The poll handle is used only once: it is notified and destroyed, so the poller must call
    // Poll again to be woken next time.
    m_Changed.notify_all();
    if (m_PollHandle != nullptr)
    {
        fuse_notify_poll(m_PollHandle);
        fuse_pollhandle_destroy(m_PollHandle);
        m_PollHandle = nullptr;
    }
}

void OpenNode::MarkGone()
{
    std::lock_guard lock(m_Mutex);
    m_Gone = true;
    WakeLocked();
}

void OpenNode::FailNextRead(int error)
{
    std::lock_guard lock(m_Mutex);
    m_ReadErrors.push_back(error);
}

int OpenNode::Read(std::span<std::uint8_t> out, bool nonBlocking)
{
    std::unique_lock lock(m_Mutex);
    for (;;)
    {
        // Errors come before queued reports, one error per read call.
        if (!m_ReadErrors.empty())
        {
            int error = m_ReadErrors.front();
            m_ReadErrors.pop_front();
            return -error;
        }
        if (!m_Input.empty())
        {
            std::vector<std::uint8_t> report = std::move(m_Input.front());
            m_Input.pop_front();
            // A report longer than the caller's buffer is cut to the buffer's size and the rest is
            // dropped.
            std::size_t count = std::min(report.size(), out.size());
            std::copy_n(report.begin(), count, out.begin());
            return static_cast<int>(count);
        }
        // Reports that came before the device went are still handed out; after them, EIO.
        if (m_Gone)
            return -EIO;
        if (nonBlocking)
            return -EAGAIN;
        // The 20 ms bound lets an interrupted read return EINTR even when nothing notifies
        // m_Changed.
        m_Changed.wait_for(lock, std::chrono::milliseconds(20));
        if (fuse_interrupted())
            return -EINTR;
    }
}

int OpenNode::Write(std::span<const std::uint8_t> report)
{
    if (report.empty() || report.size() > platform::HidConnection::ReportSize)
        return -EINVAL;
    {
        std::lock_guard lock(m_Mutex);
        if (m_Gone)
            return -ENODEV;
    }
    // A node without a connection answers every transfer as a stalled request.
    if (!m_Connection)
        return -EPIPE;
    int error = ErrnoOf(m_Connection->SetOutputReport(ReportOf(report)).Status);
    return error != 0 ? -error : static_cast<int>(report.size());
}

int OpenNode::Ioctl(unsigned int request, void* data, bool outputRequest)
{
    if (_IOC_TYPE(request) != 'H')
        return -ENOTTY;
    const std::size_t size = _IOC_SIZE(request);
    std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(data), size);
    const unsigned int number = _IOC_NR(request);
    if (number == _IOC_NR(HIDIOCSOUTPUT(0)) && !outputRequest)
        return -ENOTTY;
    // Only request numbers are compared, so any size encoded in the request is accepted.
    if (number != _IOC_NR(HIDIOCSFEATURE(0)) && number != _IOC_NR(HIDIOCGFEATURE(0)) &&
        number != _IOC_NR(HIDIOCSOUTPUT(0)))
        return -ENOTTY;
    if (size == 0)
        return -EINVAL;
    {
        std::lock_guard lock(m_Mutex);
        if (m_Gone)
            return -ENODEV;
    }
    if (!m_Connection)
        return -EPIPE;

    Report report = ReportOf(bytes);
    platform::HidResult result;
    if (number == _IOC_NR(HIDIOCSFEATURE(0)))
        result = m_Connection->SetFeature(report);
    else if (number == _IOC_NR(HIDIOCSOUTPUT(0)))
        result = m_Connection->SetOutputReport(report);
    else
    {
        result = m_Connection->GetFeature(report);
        // The caller's buffer is only overwritten when the device answered.
        if (result)
            std::copy_n(report.begin(), std::min(size, report.size()), bytes.begin());
    }
    int error = ErrnoOf(result.Status);
    // The count returned is the request's size, capped at ReportSize.
    return error != 0 ? -error : static_cast<int>(std::min(size, report.size()));
}

unsigned OpenNode::Poll(fuse_pollhandle* handle)
{
    std::lock_guard lock(m_Mutex);
    if (handle != nullptr)
    {
        // A newer handle replaces the kept one, which is destroyed without being notified.
        if (m_PollHandle != nullptr)
            fuse_pollhandle_destroy(m_PollHandle);
        m_PollHandle = handle;
    }
    unsigned events = POLLOUT | POLLWRNORM;
    if (!m_Input.empty() || !m_ReadErrors.empty())
        events |= POLLIN | POLLRDNORM;
    // A gone node still reports POLLIN while queued reports or errors remain.
    if (m_Gone)
        events |= POLLERR | POLLHUP;
    return events;
}

}  // namespace hidfuse

/*
 * Wraps an open hidraw descriptor as a HidConnection. Feature reports use the hidraw feature
 * ioctls, and output reports use HIDIOCSOUTPUT with a write() fallback. Input goes through
 * ReadReport, which polls the node together with an eventfd so that a stop request can end the
 * wait. The OverlappedReader member is built around a callback to ReadReport and serves BeginRead,
 * GetReadResult and RegisterReadWait. The plain Read passes a stop token that can never be
 * stopped.
 */
#include "platform/HidrawConnection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform
{
namespace
{

// Input reports whose first byte differs from this id are dropped by ReadReport.
constexpr std::uint8_t DeviceReportId = 1;
// Large enough for any report the kernel hands out, so that a long report is seen whole and not cut short.
constexpr std::size_t MaxReportSize = 16384;

using Clock = std::chrono::steady_clock;

// Errors that mean the device has gone map to NotConnected, and every other errno maps to Failed.
HidStatus StatusOfErrno(int error)
{
    switch (error)
    {
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
        return HidStatus::NotConnected;
    default:
        return HidStatus::Failed;
    }
}

// A negative return is a failure described by errno, and anything else is the byte count.
HidResult ResultOfCall(long returned)
{
    if (returned < 0)
        return {StatusOfErrno(errno), 0};
    return {HidStatus::Ok, static_cast<std::size_t>(returned)};
}

void DrainWake(int wakeFd)
{
    std::uint64_t count = 0;
    // The eventfd is non-blocking, so this loop ends on EAGAIN once the counter has been reset.
    while (::read(wakeFd, &count, sizeof count) > 0)
    {
    }
}

}  // namespace

std::unique_ptr<HidrawConnection> HidrawConnection::Open(const std::string& devNode,
                                                         std::set<std::uint8_t> outputReports,
                                                         std::string serialNumber)
{
    // O_NONBLOCK lets a read after poll return EAGAIN instead of hanging when another reader took
    // the report.
    int fd = ::open(devNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return Adopt(fd, std::move(outputReports), std::move(serialNumber));
}

std::unique_ptr<HidrawConnection> HidrawConnection::Adopt(int fd, std::set<std::uint8_t> outputReports,
                                                          std::string serialNumber)
{
    int flags = ::fcntl(fd, F_GETFL);
    // An adopted descriptor may be blocking, so the flag is set here too. If that fails, no
    // eventfd is made and the descriptor is closed below.
    bool nonBlocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    int wakeFd = nonBlocking ? ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
    if (wakeFd < 0)
    {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<HidrawConnection>(
        new HidrawConnection(fd, wakeFd, std::move(outputReports), std::move(serialNumber)));
}

HidrawConnection::HidrawConnection(int fd, int wakeFd, std::set<std::uint8_t> outputReports,
                                   std::string serialNumber)
    : m_Fd(fd),
      m_WakeFd(wakeFd),
      m_OutputReports(std::move(outputReports)),
      m_SerialNumber(std::move(serialNumber)),
      m_Reader([this](std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::stop_token stop) {
          return ReadReport(buffer, timeout, stop);
      })
{
}

HidrawConnection::~HidrawConnection() = default;

// Each descriptor, the node and the eventfd alike, is closed exactly once, when its holder is
// destroyed.
HidrawConnection::FileDescriptor::~FileDescriptor()
{
    ::close(m_Fd);
}

HidResult HidrawConnection::SetFeature(std::span<const std::uint8_t, ReportSize> report)
{
    // The report is const while the ioctl takes a writable pointer, so it is copied first. Its
    // first byte is the report id.
    std::array<std::uint8_t, ReportSize> buffer;
    std::copy(report.begin(), report.end(), buffer.begin());
    return ResultOfCall(::ioctl(m_Fd.Get(), HIDIOCSFEATURE(ReportSize), buffer.data()));
}

HidResult HidrawConnection::GetFeature(std::span<std::uint8_t, ReportSize> report)
{
    // The caller puts the report id in the first byte, and the kernel fills the buffer from there.
    return ResultOfCall(::ioctl(m_Fd.Get(), HIDIOCGFEATURE(ReportSize), report.data()));
}

HidResult HidrawConnection::SetOutputReport(std::span<const std::uint8_t, ReportSize> report)
{
    // A collection without this output report (a device in joystick mode) refuses it, as the system would.
    if (!m_OutputReports.contains(report[0]))
        return {HidStatus::InvalidFunction, 0};
    // The device takes its output reports over the control pipe. Kernels before 5.11 lack that request;
    // there write() sends the report, over the interrupt-OUT endpoint when the device has one.
    std::array<std::uint8_t, ReportSize> buffer;
    // Copied for the same reason as in SetFeature: the ioctl takes a writable buffer.
    std::copy(report.begin(), report.end(), buffer.begin());
    long sent = ::ioctl(m_Fd.Get(), HIDIOCSOUTPUT(ReportSize), buffer.data());
    if (sent < 0 && errno == ENOTTY)
        sent = ::write(m_Fd.Get(), report.data(), report.size());
    if (sent < 0 && errno == EPIPE)
        return {HidStatus::InvalidFunction, 0};  // the device stalled the request
    // Any other failure, from the ioctl or from write(), is mapped through its errno.
    return ResultOfCall(sent);
}

HidResult HidrawConnection::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    return ReadReport(buffer, timeout, std::stop_token());
}

std::optional<std::string> HidrawConnection::GetSerialNumberString()
{
    if (m_SerialNumber.empty())
        return std::nullopt;
    return m_SerialNumber;
}

HidResult HidrawConnection::BeginRead(std::size_t size)
{
    return m_Reader.BeginRead(size);
}

HidResult HidrawConnection::GetReadResult(std::span<std::uint8_t> out)
{
    return m_Reader.GetReadResult(out);
}

std::unique_ptr<ReadWait> HidrawConnection::RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                             std::chrono::milliseconds timeout)
{
    return m_Reader.RegisterReadWait(std::move(callback), timeout);
}

HidResult HidrawConnection::ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                       std::stop_token stop)
{
    // Stopping the token writes to the eventfd, which wakes the poll below. If stop was already
    // requested, the callback runs at once. Destroying the optional on return unregisters it.
    std::optional<std::stop_callback<std::function<void()>>> wake;
    if (stop.stop_possible())
    {
        wake.emplace(stop, std::function<void()>([fd = m_WakeFd.Get()] {
                         std::uint64_t one = 1;
                         [[maybe_unused]] ssize_t ignored = ::write(fd, &one, sizeof one);
                     }));
    }

    const auto deadline = Clock::now() + timeout;
    // A full-size buffer is read into each time, so a report longer than the caller's buffer is
    // still taken whole. Only the caller's size is copied, while the full count is returned.
    std::vector<std::uint8_t> report(MaxReportSize);
    for (;;)
    {
        if (stop.stop_requested())
            return {HidStatus::Failed, 0};
        // Rounding up makes 0.4 ms left into a 1 ms poll instead of a zero-length busy loop. The
        // clamp keeps it within poll's int, and the loop re-polls after 60 s.
        auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        int pollTimeout = static_cast<int>(std::clamp<long long>(remaining.count(), 0, 60'000));
        pollfd fds[2] = {{m_Fd.Get(), POLLIN, 0}, {m_WakeFd.Get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, pollTimeout);
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            return {HidStatus::Failed, 0};
        }
        // The wake descriptor is checked before the data, so a stop wins over a ready report. The
        // loop's first check then returns Failed.
        if (fds[1].revents != 0)
        {
            DrainWake(m_WakeFd.Get());
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0)
        {
            ssize_t count = ::read(m_Fd.Get(), report.data(), report.size());
            if (count < 0)
            {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                // hidraw answers EIO once its device is gone.
                return {errno == EIO ? HidStatus::NotConnected : StatusOfErrno(errno), 0};
            }
            if (count == 0)
                return {HidStatus::NotConnected, 0};  // end of file: the other side is gone
            // Report id 2 from another collection is discarded, and reading continues.
            if (report[0] != DeviceReportId)
            {
                // Another collection's report. A steady stream of them must not hold the read past its bound.
                if (Clock::now() >= deadline)
                    return {HidStatus::TimedOut, 0};
                continue;
            }
            auto bytes = static_cast<std::size_t>(count);
            std::copy_n(report.begin(), std::min(bytes, buffer.size()), buffer.begin());
            return {HidStatus::Ok, bytes};
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return {HidStatus::NotConnected, 0};
        // With a zero timeout there is one poll with a 0 ms wait, which then returns TimedOut if
        // nothing was ready.
        if (ready == 0 && Clock::now() >= deadline)
            return {HidStatus::TimedOut, 0};
    }
}

}  // namespace platform

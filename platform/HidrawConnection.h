// One open hidraw node: feature reports by ioctl, output reports by write(), input reports by poll() and read().
// A hidraw node carries the input reports of every collection of its interface; only those of the device's report
// id 1 reach the caller, as the system gives a collection only its own reports.
#pragma once

#include "platform/HidBackend.h"
#include "platform/OverlappedReader.h"

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>

namespace platform
{

class HidrawConnection : public HidConnection
{
public:
    // nullptr when the node cannot be opened (missing, or no permission).
    // outputReports: the output report ids of the collection that was opened; others are refused unsent.
    static std::unique_ptr<HidrawConnection> Open(const std::string& devNode, std::set<std::uint8_t> outputReports,
                                                  std::string serialNumber);
    // Takes over a descriptor that is already open (made non-blocking here); nullptr, and the descriptor closed,
    // when that fails. Tests hand it one end of a socket pair in place of a node.
    static std::unique_ptr<HidrawConnection> Adopt(int fd, std::set<std::uint8_t> outputReports,
                                                   std::string serialNumber);
    ~HidrawConnection() override;

    HidResult SetFeature(std::span<const std::uint8_t, ReportSize> report) override;
    HidResult GetFeature(std::span<std::uint8_t, ReportSize> report) override;
    HidResult SetOutputReport(std::span<const std::uint8_t, ReportSize> report) override;
    HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::optional<std::string> GetSerialNumberString() override;
    HidResult BeginRead(std::size_t size) override;
    HidResult GetReadResult(std::span<std::uint8_t> out) override;
    std::unique_ptr<ReadWait> RegisterReadWait(std::function<void(bool timedOut)> callback,
                                               std::chrono::milliseconds timeout) override;

private:
    // Closes its descriptor when destroyed.
    class FileDescriptor
    {
    public:
        explicit FileDescriptor(int fd) : m_Fd(fd) {}
        ~FileDescriptor();
        FileDescriptor(const FileDescriptor&) = delete;
        FileDescriptor& operator=(const FileDescriptor&) = delete;
        int Get() const { return m_Fd; }

    private:
        int m_Fd;
    };

    HidrawConnection(int fd, int wakeFd, std::set<std::uint8_t> outputReports, std::string serialNumber);
    HidResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout, std::stop_token stop);

    const FileDescriptor m_Fd;
    const FileDescriptor m_WakeFd;  // an eventfd that interrupts a poll when a wait is stopped
    const std::set<std::uint8_t> m_OutputReports;
    const std::string m_SerialNumber;
    OverlappedReader m_Reader;  // declared last, destroyed first: its wait ends before the descriptors close
};

}  // namespace platform

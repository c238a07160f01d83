// A HID backend that hands every call on to another one (the emulator), so that a case can look at the program's
// state at the moment a request crosses the link, or change how a read spends time.
#pragma once

#include "platform/HidBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Called on the sending thread with each feature or output report, before the device gets it.
using RequestObserver = std::function<void(std::span<const std::uint8_t, platform::HidConnection::ReportSize>)>;

class ForwardingConnection : public platform::HidConnection
{
public:
    ForwardingConnection(std::unique_ptr<platform::HidConnection> inner, RequestObserver observer);

    platform::HidResult SetFeature(std::span<const std::uint8_t, ReportSize> report) override;
    platform::HidResult GetFeature(std::span<std::uint8_t, ReportSize> report) override;
    platform::HidResult SetOutputReport(std::span<const std::uint8_t, ReportSize> report) override;
    platform::HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
    std::optional<std::string> GetSerialNumberString() override;
    platform::HidResult BeginRead(std::size_t size) override;
    platform::HidResult GetReadResult(std::span<std::uint8_t> out) override;
    std::unique_ptr<platform::ReadWait> RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                         std::chrono::milliseconds timeout) override;

protected:
    platform::HidConnection& Inner() { return *m_Inner; }

private:
    std::unique_ptr<platform::HidConnection> m_Inner;
    RequestObserver m_Observer;
};

class ForwardingBackend : public platform::HidBackend
{
public:
    using Wrap = std::function<std::unique_ptr<platform::HidConnection>(std::unique_ptr<platform::HidConnection>)>;

    // Connections are wrapped by wrap, or by a plain ForwardingConnection that tells observer of each request.
    ForwardingBackend(platform::HidBackend& inner, Wrap wrap);
    ForwardingBackend(platform::HidBackend& inner, RequestObserver observer);

    std::optional<std::vector<platform::HidInterfaceInfo>> EnumerateInterfaces() override;
    std::unique_ptr<platform::HidConnection> Open(const std::string& interfacePath) override;

private:
    platform::HidBackend& m_Inner;
    Wrap m_Wrap;
};

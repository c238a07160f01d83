/*
 * Wraps each connection the inner HID backend opens, so that outgoing reports can be watched or
 * reads changed while every other call passes straight through. ForwardingBackend::Open first asks
 * the inner backend and then hands the connection it got to the Wrap function. The constructor
 * that takes an observer builds a Wrap that makes a plain ForwardingConnection. A
 * ForwardingConnection owns its inner connection and calls the observer on the sending thread
 * before SetFeature and SetOutputReport reach the device. GetFeature and the read calls are not
 * observed.
 */
#include "tests/device/ForwardingHidBackend.h"

#include <utility>

ForwardingConnection::ForwardingConnection(std::unique_ptr<platform::HidConnection> inner, RequestObserver observer)
    : m_Inner(std::move(inner)), m_Observer(std::move(observer))
{
}

platform::HidResult ForwardingConnection::SetFeature(std::span<const std::uint8_t, ReportSize> report)
{
    // The observer may be empty (ProgramTimeConnection passes nullptr), so it is tested before
    // each call.
    if (m_Observer)
        m_Observer(report);
    // The observer runs before the request is sent, so it sees the program's state as it was when
    // the request left, not after the device answered.
    return m_Inner->SetFeature(report);
}

platform::HidResult ForwardingConnection::GetFeature(std::span<std::uint8_t, ReportSize> report)
{
    return m_Inner->GetFeature(report);
}

platform::HidResult ForwardingConnection::SetOutputReport(std::span<const std::uint8_t, ReportSize> report)
{
    if (m_Observer)
        m_Observer(report);
    return m_Inner->SetOutputReport(report);
}

platform::HidResult ForwardingConnection::Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    return m_Inner->Read(buffer, timeout);
}

std::optional<std::string> ForwardingConnection::GetSerialNumberString()
{
    return m_Inner->GetSerialNumberString();
}

platform::HidResult ForwardingConnection::BeginRead(std::size_t size)
{
    return m_Inner->BeginRead(size);
}

platform::HidResult ForwardingConnection::GetReadResult(std::span<std::uint8_t> out)
{
    return m_Inner->GetReadResult(out);
}

std::unique_ptr<platform::ReadWait> ForwardingConnection::RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                                           std::chrono::milliseconds timeout)
{
    return m_Inner->RegisterReadWait(std::move(callback), timeout);
}

ForwardingBackend::ForwardingBackend(platform::HidBackend& inner, Wrap wrap) : m_Inner(inner), m_Wrap(std::move(wrap))
{
}

// The observer is moved into the lambda once and copied into each connection opened later, so
// every connection reports to the same callback.
ForwardingBackend::ForwardingBackend(platform::HidBackend& inner, RequestObserver observer)
    : ForwardingBackend(inner, [observer = std::move(observer)](std::unique_ptr<platform::HidConnection> connection) {
          return std::make_unique<ForwardingConnection>(std::move(connection), observer);
      })
{
}

std::optional<std::vector<platform::HidInterfaceInfo>> ForwardingBackend::EnumerateInterfaces()
{
    return m_Inner.EnumerateInterfaces();
}

std::unique_ptr<platform::HidConnection> ForwardingBackend::Open(const std::string& interfacePath)
{
    // A failed open is returned as nullptr without calling Wrap, so Wrap never receives an empty
    // connection.
    std::unique_ptr<platform::HidConnection> connection = m_Inner.Open(interfacePath);
    if (!connection)
        return nullptr;
    return m_Wrap(std::move(connection));
}

/*
 * Implements the HID backend over a list of entries, each an emulated device or one foreign
 * interface, kept in the order added and guarded by one mutex. Listing concatenates every entry's
 * interfaces in that order, and opening takes the first entry that accepts the path. Both can be
 * made to fail a set number of times first, each failure using up one of the count. Foreign
 * interfaces open into a connection on which every transfer is rejected and every read just waits
 * out its timeout.
 */
#include "emulator/EmulatedHidBackend.h"

#include "platform/OverlappedReader.h"

#include <condition_variable>
#include <string>

namespace emulator
{

namespace
{

// An open interface of a device outside the family: every transfer fails and no report ever arrives.
class ForeignConnection : public platform::HidConnection
{
public:
    // Each transfer is rejected with InvalidFunction and no bytes moved.
    platform::HidResult SetFeature(std::span<const std::uint8_t, ReportSize>) override { return Refused(); }
    platform::HidResult GetFeature(std::span<std::uint8_t, ReportSize>) override { return Refused(); }
    platform::HidResult SetOutputReport(std::span<const std::uint8_t, ReportSize>) override { return Refused(); }
    platform::HidResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
    {
        // A default stop_token can never be signalled, so this read always lasts the full timeout.
        return ReadNothing(buffer, timeout, std::stop_token());
    }
    std::optional<std::string> GetSerialNumberString() override { return std::nullopt; }
    platform::HidResult BeginRead(std::size_t size) override { return m_Reader.BeginRead(size); }
    platform::HidResult GetReadResult(std::span<std::uint8_t> out) override { return m_Reader.GetReadResult(out); }
    std::unique_ptr<platform::ReadWait> RegisterReadWait(std::function<void(bool)> callback,
                                                         std::chrono::milliseconds timeout) override
    {
        return m_Reader.RegisterReadWait(std::move(callback), timeout);
    }

private:
    static platform::HidResult Refused() { return {platform::HidStatus::InvalidFunction, 0}; }

    static platform::HidResult ReadNothing(std::span<std::uint8_t>, std::chrono::milliseconds timeout,
                                           std::stop_token stop)
    {
        // Nothing notifies this condition and the predicate is always false, so the wait ends only
        // at the timeout or a stop request; either way the result is TimedOut with 0 bytes.
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, stop, timeout, [] { return false; });
        return {platform::HidStatus::TimedOut, 0};
    }

    // The overlapped reader is built on ReadNothing, the same read that never produces data.
    platform::OverlappedReader m_Reader{ReadNothing};
};

}  // namespace

std::shared_ptr<EmulatedDevice> EmulatedHidBackend::AddDevice(DeviceModel model, Form form)
{
    return AddDevice(Identity::For(model), form);
}

std::shared_ptr<EmulatedDevice> EmulatedHidBackend::AddDevice(Identity identity, Form form)
{
    std::lock_guard lock(m_Mutex);
    // The third argument is "emu" followed by a number that rises by one per added device: emu1,
    // emu2, and so on.
    auto device = std::make_shared<EmulatedDevice>(std::move(identity), form, "emu" + std::to_string(m_NextInstance++));
    m_Entries.push_back({device, {}});
    return device;
}

void EmulatedHidBackend::AddForeignInterface(platform::HidInterfaceInfo info)
{
    std::lock_guard lock(m_Mutex);
    // The null device is how listing and opening tell foreign entries apart.
    m_Entries.push_back({nullptr, std::move(info)});
}

void EmulatedHidBackend::FailEnumerations(int count)
{
    std::lock_guard lock(m_Mutex);
    m_FailedEnumerations = count;
}

void EmulatedHidBackend::FailOpens(int count)
{
    std::lock_guard lock(m_Mutex);
    m_FailedOpens = count;
}

std::optional<std::vector<platform::HidInterfaceInfo>> EmulatedHidBackend::EnumerateInterfaces()
{
    std::lock_guard lock(m_Mutex);
    // Each listing consumes one queued failure; FailEnumerations(2) makes the next two listings
    // fail and the third succeed.
    if (m_FailedEnumerations > 0)
    {
        --m_FailedEnumerations;
        return std::nullopt;
    }
    std::vector<platform::HidInterfaceInfo> interfaces;
    for (const Entry& entry : m_Entries)
    {
        if (!entry.Device)
        {
            interfaces.push_back(entry.Foreign);
            continue;
        }
        // A device contributes all its interfaces at its own place among the entries.
        std::vector<platform::HidInterfaceInfo> own = entry.Device->Interfaces();
        interfaces.insert(interfaces.end(), own.begin(), own.end());
    }
    return interfaces;
}

std::unique_ptr<platform::HidConnection> EmulatedHidBackend::Open(const std::string& interfacePath)
{
    std::lock_guard lock(m_Mutex);
    // A queued failure is consumed before the path is looked at, so even an open of an unknown
    // path uses one up.
    if (m_FailedOpens > 0)
    {
        --m_FailedOpens;
        return nullptr;
    }
    for (const Entry& entry : m_Entries)
    {
        if (!entry.Device)
        {
            if (entry.Foreign.InterfacePath == interfacePath)
                return std::make_unique<ForeignConnection>();
            continue;
        }
        // A device that does not own the path gives no connection and the search moves on, so the
        // first matching entry wins.
        if (auto connection = entry.Device->Connect(interfacePath))
            return connection;
    }
    return nullptr;
}

}  // namespace emulator

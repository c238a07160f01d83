// The system's HID interfaces as the emulator shows them: emulated devices of the family and foreign interfaces
// with any hardware id, listed in the order they were added, with injectable failures of the list and of opens.
// Install it with platform::SetHidBackend. Thread-safe.
#pragma once

#include "emulator/EmulatedDevice.h"
#include "platform/HidBackend.h"

#include <memory>
#include <mutex>
#include <vector>

namespace emulator
{

class EmulatedHidBackend : public platform::HidBackend
{
public:
    // A device of the family; its interfaces are listed where it was added, in its collection order.
    std::shared_ptr<EmulatedDevice> AddDevice(DeviceModel model, Form form);
    std::shared_ptr<EmulatedDevice> AddDevice(Identity identity, Form form);
    // An interface of some other device, listed as given. Opening it succeeds, but nothing on it answers.
    void AddForeignInterface(platform::HidInterfaceInfo info);

    // The next `count` listings fail.
    void FailEnumerations(int count = 1);
    // The next `count` opens fail.
    void FailOpens(int count = 1);

    std::optional<std::vector<platform::HidInterfaceInfo>> EnumerateInterfaces() override;
    std::unique_ptr<platform::HidConnection> Open(const std::string& interfacePath) override;

private:
    struct Entry
    {
        std::shared_ptr<EmulatedDevice> Device;  // null for a foreign interface
        platform::HidInterfaceInfo Foreign;
    };

    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    int m_NextInstance = 1;
    int m_FailedEnumerations = 0;
    int m_FailedOpens = 0;
};

}  // namespace emulator

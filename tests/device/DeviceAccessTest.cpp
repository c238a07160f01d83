// Whether a device of the family is listed but cannot be opened: an interface that went away between the listing and
// the open (a device restarting into another form) is not one the user is refused.
#include "device/DeviceAccess.h"

#include "emulator/EmulatedHidBackend.h"

#include <gtest/gtest.h>

namespace
{

// The emulated system, with every open refused; with vanish, the device is gone from the list once it was tried.
class RefusingBackend : public platform::HidBackend
{
public:
    explicit RefusingBackend(bool vanish) : m_Vanish(vanish) { m_Inner.AddDevice(emulator::DeviceModel::PV3, emulator::Form::Application); }

    std::optional<std::vector<platform::HidInterfaceInfo>> EnumerateInterfaces() override
    {
        if (m_Gone)
            return std::vector<platform::HidInterfaceInfo>();
        return m_Inner.EnumerateInterfaces();
    }

    std::unique_ptr<platform::HidConnection> Open(const std::string&) override
    {
        m_Gone = m_Vanish;
        return nullptr;
    }

private:
    emulator::EmulatedHidBackend m_Inner;
    bool m_Vanish;
    bool m_Gone = false;
};

TEST(DeviceAccess, AListedInterfaceThatCannotBeOpenedIsReported)
{
    RefusingBackend backend(false);
    platform::SetHidBackend(&backend);
    EXPECT_TRUE(IsDeviceFoundButNotOpened());
    platform::SetHidBackend(nullptr);
}

TEST(DeviceAccess, AnInterfaceGoneBeforeItsOpenIsNotReported)
{
    RefusingBackend backend(true);
    platform::SetHidBackend(&backend);
    EXPECT_FALSE(IsDeviceFoundButNotOpened());
    platform::SetHidBackend(nullptr);
}

}  // namespace

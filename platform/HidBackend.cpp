#include "platform/HidBackend.h"

#include <atomic>

namespace platform
{
namespace
{

// What the program sees before a backend is chosen: a system with no HID interfaces.
class EmptyHidBackend : public HidBackend
{
public:
    std::optional<std::vector<HidInterfaceInfo>> EnumerateInterfaces() override { return std::vector<HidInterfaceInfo>{}; }
    std::unique_ptr<HidConnection> Open(const std::string&) override { return nullptr; }
};

EmptyHidBackend g_EmptyBackend;
std::atomic<HidBackend*> g_Backend{&g_EmptyBackend};

}  // namespace

HidBackend& GetHidBackend()
{
    return *g_Backend.load();
}

void SetHidBackend(HidBackend* backend)
{
    g_Backend.store(backend != nullptr ? backend : &g_EmptyBackend);
}

}  // namespace platform

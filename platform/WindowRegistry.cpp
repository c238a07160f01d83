#include "platform/WindowRegistry.h"

#include <mutex>
#include <unordered_map>

namespace platform
{
namespace
{

struct Registry
{
    std::mutex Mutex;
    std::unordered_map<WindowHandle, MessageReceiver*> Windows;
    WindowHandle LastHandle = NoWindow;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

WindowHandle RegisterWindow(MessageReceiver& receiver)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.Mutex);
    WindowHandle window = ++registry.LastHandle;
    registry.Windows.emplace(window, &receiver);
    return window;
}

void UnregisterWindow(WindowHandle window)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.Mutex);
    registry.Windows.erase(window);
}

bool IsWindow(WindowHandle window)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.Mutex);
    return registry.Windows.contains(window);
}

bool DeliverMessage(WindowHandle window, WindowMessage& message)
{
    MessageReceiver* receiver = nullptr;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.Mutex);
        auto found = registry.Windows.find(window);
        if (found == registry.Windows.end())
            return false;
        receiver = found->second;
    }
    // Called without the lock: the receiver may post, register or unregister windows. It cannot go away meanwhile,
    // since unregistering happens on this same (UI) thread.
    receiver->OnMessage(message);
    return true;
}

}  // namespace platform

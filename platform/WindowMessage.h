// Window handles and the messages posted to them. A handle is an id in the window registry, never a pointer, so a
// message for a window that is gone is simply dropped; a message owns its payload, so dropping it frees it.
#pragma once

#include <any>
#include <cstdint>

// The system message ids the program uses by name.
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t WM_APP = 0x8000;  // the program's own messages are WM_APP + n

namespace platform
{

using WindowHandle = std::uint64_t;
constexpr WindowHandle NoWindow = 0;

struct WindowMessage
{
    std::uint32_t Message = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::any Payload;  // an owned value (an error text as std::string, a device notification, ...) or empty

    template <typename T>
    const T* PayloadAs() const
    {
        return std::any_cast<T>(&Payload);
    }
};

// A window as the registry sees it. Messages are delivered on the thread that pumps the queue (the UI thread).
class MessageReceiver
{
public:
    virtual void OnMessage(WindowMessage& message) = 0;

protected:
    ~MessageReceiver() = default;
};

}  // namespace platform

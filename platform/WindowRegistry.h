// The registry that turns window handles into receivers. Register, unregister and deliver on the UI thread (the
// thread that pumps the message queue); IsWindow may be asked from any thread.
#pragma once

#include "platform/WindowMessage.h"

namespace platform
{

// Gives the receiver a new handle, never 0 and never reused.
WindowHandle RegisterWindow(MessageReceiver& receiver);
// Later messages to the handle are dropped. Unknown handles are ignored.
void UnregisterWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// Hands the message to the window's receiver; false (and nothing called) when the window is gone.
// Used by the message queues when they deliver.
bool DeliverMessage(WindowHandle window, WindowMessage& message);

}  // namespace platform

// The event that a loader open waits on while the device restarts in its loader. It exists only during that wait.
#pragma once

#include "platform/ManualResetEvent.h"

#include <memory>
#include <mutex>

class LoaderArrivalEvent
{
public:
    // Creates the event, not signalled. While it exists, every arrival or removal of the device's loader interface
    // signals it straight from the notifying thread, so a wait on the UI thread (which cannot handle WM_DEVICECHANGE
    // meanwhile) still sees the loader come.
    std::shared_ptr<platform::ManualResetEvent> Create();
    // Stops listening and forgets the event; the waiter keeps its own reference.
    void Close();
    // Signals the event when it exists. Safe from any thread, also while Close runs.
    void Signal();
    bool Exists() const;

private:
    mutable std::mutex m_Mutex;
    std::shared_ptr<platform::ManualResetEvent> m_Event;
};

// Exists only while DeviceHandle::OpenLoader waits for the loader; the device-change handling also signals it.
extern LoaderArrivalEvent g_LoaderArrived;

// Watches the system for hidraw nodes coming and going (libudev, after udev has applied its rules, so a new node
// is already accessible) and passes each interface's arrival and removal to DeviceNotifications.
#pragma once

#include "platform/DeviceNotifications.h"
#include "platform/HidrawChangeTracker.h"

#include <stop_token>
#include <thread>

struct udev;
struct udev_monitor;

namespace platform
{

class UdevMonitor
{
public:
    // Starts watching on a thread of its own; nodes present now are remembered so that their removal is named.
    explicit UdevMonitor(DeviceNotifications& notifications);
    // Stops watching and joins the thread.
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // False when libudev could not watch (the program then sees no arrivals or removals).
    bool IsWatching() const { return m_Thread.joinable(); }

private:
    void Run(std::stop_token stop);
    void HandleEvent();

    DeviceNotifications& m_Notifications;
    HidrawChangeTracker m_Tracker;  // the watching thread's own once it runs
    udev* m_Udev = nullptr;
    udev_monitor* m_Monitor = nullptr;
    int m_WakeFd = -1;
    std::jthread m_Thread;  // last: stopped and joined before the rest goes
};

}  // namespace platform

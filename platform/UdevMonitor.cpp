/*
 * Watches udev for hidraw nodes and turns their arrivals and removals into interface
 * notifications. The constructor opens udev, an eventfd for waking and a monitor filtered to
 * hidraw, seeds the tracker with the nodes present, then starts the thread. Run polls the monitor
 * and the eventfd, and HandleEvent asks the tracker what changed for each add or remove event. The
 * destructor wakes the poll through the eventfd before joining, then releases the udev objects.
 */
#include "platform/UdevMonitor.h"

#include "platform/HidrawNodes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform
{

UdevMonitor::UdevMonitor(DeviceNotifications& notifications) : m_Notifications(notifications)
{
    m_Udev = udev_new();
    m_WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Any failed step returns before the thread starts, so IsWatching is false; the destructor
    // still releases whatever was created.
    if (m_Udev == nullptr || m_WakeFd < 0)
        return;
    // The "udev" source reports a node once udev's rules (our access rule included) have run.
    m_Monitor = udev_monitor_new_from_netlink(m_Udev, "udev");
    if (m_Monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(m_Monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_Monitor) < 0)
        return;

    // Listed after receiving was enabled, so that no node falls between the listing and the first event.
    if (auto nodes = ListHidrawNodes())
    {
        for (const HidrawNode& node : *nodes)
            m_Tracker.Seed(node.Name, InterfacesOf(node));
    }
    m_Thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

UdevMonitor::~UdevMonitor()
{
    if (m_Thread.joinable())
    {
        m_Thread.request_stop();
        std::uint64_t one = 1;
        // Without this write the poll, which has no timeout, would never return and the join would
        // hang.
        [[maybe_unused]] ssize_t ignored = ::write(m_WakeFd, &one, sizeof one);
        m_Thread.join();
    }
    if (m_Monitor != nullptr)
        udev_monitor_unref(m_Monitor);
    if (m_Udev != nullptr)
        udev_unref(m_Udev);
    if (m_WakeFd >= 0)
        ::close(m_WakeFd);
}

void UdevMonitor::Run(std::stop_token stop)
{
    int monitorFd = udev_monitor_get_fd(m_Monitor);
    while (!stop.stop_requested())
    {
        pollfd fds[2] = {{monitorFd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        // An interrupted poll is retried; any other error ends the loop.
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Readiness of the eventfd alone only leads back to the stop check.
        if ((fds[0].revents & POLLIN) != 0)
            HandleEvent();
    }
}

void UdevMonitor::HandleEvent()
{
    std::unique_ptr<udev_device, decltype(&udev_device_unref)> device(udev_monitor_receive_device(m_Monitor),
                                                                      &udev_device_unref);
    if (!device)
        return;
    const char* action = udev_device_get_action(device.get());
    const char* name = udev_device_get_sysname(device.get());
    if (action == nullptr || name == nullptr)
        return;

    std::vector<InterfaceChange> changes;
    if (std::strcmp(action, "add") == 0)
    {
        auto node = FindHidrawNode(name);
        if (!node)
            return;  // gone again, or unreadable: nothing to announce, and so nothing to remove later
        changes = m_Tracker.Arrived(node->Name, InterfacesOf(*node));
    }
    else if (std::strcmp(action, "remove") == 0)
    {
        // The node is gone, so it is not read; the tracker names the interfaces it remembered for
        // it. Other actions give no changes.
        changes = m_Tracker.Removed(name);
    }
    for (const InterfaceChange& change : changes)
        m_Notifications.Notify(change.Event, change.InterfaceName);
}

}  // namespace platform

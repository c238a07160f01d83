/*
 * Checks that device notifications reach registered windows as WM_DEVICECHANGE posts, read back
 * from a recording message queue that each test installs. The fixture installs the queue, then
 * registers a window whose receiver ignores every message, so the checks read posts from the queue
 * and never from the window. A test must still register that window with the notifications object
 * itself, since notifications for unregistered windows post nothing. TearDown undoes SetUp in
 * reverse order.
 */
#include "platform/DeviceNotifications.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/WindowRegistry.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace
{

// Drops every message; it exists only so RegisterWindow has a receiver to register.
struct NullWindow : MessageReceiver
{
    void OnMessage(WindowMessage&) override {}
};

class DeviceNotificationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageQueue(&m_Queue);
        m_Window = RegisterWindow(m_Receiver);
    }
    void TearDown() override
    {
        // Unregistered before the queue is removed, the reverse of SetUp.
        UnregisterWindow(m_Window);
        SetMessageQueue(nullptr);
    }

    RecordingMessageQueue m_Queue;
    NullWindow m_Receiver;
    WindowHandle m_Window = NoWindow;
    DeviceNotifications m_Notifications;
};

const std::string ApplicationName = "\\\\?\\HID#VID_3C72&PID_0003&Col01#hidraw3";

}  // namespace

TEST_F(DeviceNotificationsTest, ArrivalAndRemovalArePostedToRegisteredWindows)
{
    m_Notifications.Register(m_Window);
    m_Notifications.Register(m_Window);  // registering twice still gives one message per event
    // Notify runs on another thread; joining before reading the queue makes both posts visible to
    // the checks.
    std::thread source([&] {
        m_Notifications.Notify(DBT_DEVICEARRIVAL, ApplicationName);
        m_Notifications.Notify(DBT_DEVICEREMOVECOMPLETE, ApplicationName);
    });
    source.join();

    // The checks below expect the posts in the order notified: index 0 the arrival, index 1 the
    // removal.
    auto posted = m_Queue.TakePending();
    ASSERT_EQ(posted.size(), 2u);
    const std::uintptr_t events[] = {DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE};
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(posted[i].Window, m_Window);
        EXPECT_EQ(posted[i].Message.Message, WM_DEVICECHANGE);
        EXPECT_EQ(posted[i].Message.WParam, events[i]);
        auto* record = posted[i].Message.PayloadAs<DeviceInterfaceNotification>();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->InterfaceName, ApplicationName);
    }
}

TEST_F(DeviceNotificationsTest, UnregisteredWindowsHearNothing)
{
    // Sent before any registration, so it posts nothing.
    m_Notifications.Notify(DBT_DEVICEARRIVAL, ApplicationName);
    m_Notifications.Register(m_Window);
    // After Unregister the second notification must not post either; the zero count covers both
    // notifications.
    m_Notifications.Unregister(m_Window);
    m_Notifications.Notify(DBT_DEVICEARRIVAL, ApplicationName);
    EXPECT_EQ(m_Queue.PendingCount(), 0u);
}

TEST_F(DeviceNotificationsTest, ListenerHearsEveryEventBeforeItIsPosted)
{
    m_Notifications.Register(m_Window);
    std::vector<std::pair<std::uintptr_t, std::string>> heard;
    // Starts at 99 so that a zero proves the listener ran and saw an empty queue.
    std::size_t postedWhenHeard = 99;
    m_Notifications.SetListener([&](std::uintptr_t event, const std::string& name) {
        heard.emplace_back(event, name);
        postedWhenHeard = m_Queue.PendingCount();
    });
    m_Notifications.Notify(DBT_DEVICEREMOVECOMPLETE, ApplicationName);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(heard[0].second, ApplicationName);
    // Zero pending inside the listener means it is called before the post is made; the post then
    // brings the count to one.
    EXPECT_EQ(postedWhenHeard, 0u);
    EXPECT_EQ(m_Queue.PendingCount(), 1u);

    // An empty function removes the listener, so the next notification leaves heard at one entry.
    m_Notifications.SetListener({});
    m_Notifications.Notify(DBT_DEVICEARRIVAL, ApplicationName);
    EXPECT_EQ(heard.size(), 1u);
}

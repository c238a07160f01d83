/*
 * Tests window messaging: a receiver registers to get a handle, PostMessage checks the handle and
 * hands the message to whatever queue SetMessageQueue installed, and the recording queue keeps
 * messages until DispatchPending delivers them on the calling thread. The fixture installs its
 * queue before each test and removes it after. Posts to a handle whose window is gone are refused,
 * or dropped at delivery, and their payloads freed. Messages posted from several threads keep each
 * thread's order, and a receiver may post while being delivered to.
 */
#include "platform/MessageQueue.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/WindowRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace
{

// Registers itself on construction and unregisters on destruction, so its handle is live exactly
// while the object exists.
class RecordingWindow : public MessageReceiver
{
public:
    RecordingWindow() : m_Handle(RegisterWindow(*this)) {}
    ~RecordingWindow() { UnregisterWindow(m_Handle); }
    WindowHandle Handle() const { return m_Handle; }
    // The message arrives by non-const reference, so it is moved into Received, payload and all.
    void OnMessage(WindowMessage& message) override { Received.push_back(std::move(message)); }

    std::vector<WindowMessage> Received;

private:
    WindowHandle m_Handle;
};

class MessageQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { SetMessageQueue(&m_Queue); }
    // Cleared so that no later post reaches this fixture's queue after it is destroyed.
    void TearDown() override { SetMessageQueue(nullptr); }

    static WindowMessage Message(std::uint32_t id, std::uintptr_t wParam = 0)
    {
        WindowMessage message;
        message.Message = id;
        message.WParam = wParam;
        return message;
    }

    RecordingMessageQueue m_Queue;
};

}  // namespace

TEST_F(MessageQueueTest, HandlesAreDistinctAndNeverZero)
{
    RecordingWindow first;
    RecordingWindow second;
    EXPECT_NE(first.Handle(), NoWindow);
    EXPECT_NE(first.Handle(), second.Handle());
    EXPECT_TRUE(IsWindow(first.Handle()));

    // The handle outlives its window; it must no longer count as a window, nor match the next one
    // registered.
    WindowHandle gone;
    {
        RecordingWindow temporary;
        gone = temporary.Handle();
    }
    EXPECT_FALSE(IsWindow(gone));
    RecordingWindow later;
    EXPECT_NE(later.Handle(), gone);  // a stale handle never reaches a newer window
}

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderOnlyWhenPumped)
{
    RecordingWindow window;
    WindowMessage text = Message(WM_APP + 1);
    text.Payload = std::string("Unable to read settings from device.");
    ASSERT_TRUE(PostMessage(window.Handle(), std::move(text)));
    ASSERT_TRUE(PostMessage(window.Handle(), Message(WM_CLOSE, 7)));
    EXPECT_TRUE(window.Received.empty());  // posting never delivers on the poster's thread

    // DispatchPending returns how many messages it delivered.
    EXPECT_EQ(m_Queue.DispatchPending(), 2u);
    ASSERT_EQ(window.Received.size(), 2u);
    EXPECT_EQ(window.Received[0].Message, WM_APP + 1);
    ASSERT_NE(window.Received[0].PayloadAs<std::string>(), nullptr);
    EXPECT_EQ(*window.Received[0].PayloadAs<std::string>(), "Unable to read settings from device.");
    // PayloadAs gives null when the payload holds another type, so a receiver can test the type
    // before using it.
    EXPECT_EQ(window.Received[0].PayloadAs<int>(), nullptr);
    EXPECT_EQ(window.Received[1].Message, WM_CLOSE);
    EXPECT_EQ(window.Received[1].WParam, 7u);
}

TEST_F(MessageQueueTest, MessageToAGoneWindowIsDroppedAndItsPayloadFreed)
{
    // The weak_ptr expires only when every owning copy is gone, so it shows whether a dropped
    // message let go of its payload.
    auto payload = std::make_shared<std::string>("error text");
    std::weak_ptr<std::string> watch = payload;

    // Gone before the post: refused at once.
    WindowHandle gone;
    {
        RecordingWindow window;
        gone = window.Handle();
    }
    WindowMessage early = Message(WM_APP + 3);
    early.Payload = std::move(payload);
    EXPECT_FALSE(PostMessage(gone, std::move(early)));
    EXPECT_TRUE(watch.expired());
    // A refused post is not queued.
    EXPECT_EQ(m_Queue.PendingCount(), 0u);

    // Gone between the post and the delivery: dropped at delivery.
    auto late = std::make_shared<std::string>("later text");
    watch = late;
    auto window = std::make_unique<RecordingWindow>();
    WindowMessage message = Message(WM_APP + 3);
    message.Payload = std::move(late);
    ASSERT_TRUE(PostMessage(window->Handle(), std::move(message)));
    window.reset();
    // The queued message counts as pending but is not delivered, so the count is 0.
    EXPECT_EQ(m_Queue.DispatchPending(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST_F(MessageQueueTest, WithoutAQueuePostsAreDropped)
{
    RecordingWindow window;
    // The queue is removed after the window exists, so only the missing queue can make the post
    // fail; after restoring it, the count shows the message was not kept anywhere.
    SetMessageQueue(nullptr);
    EXPECT_FALSE(PostMessage(window.Handle(), Message(WM_APP + 2)));
    SetMessageQueue(&m_Queue);
    EXPECT_EQ(m_Queue.PendingCount(), 0u);
}

TEST_F(MessageQueueTest, ReceiverMayPostDuringDeliveryAndSeesItInTheSamePump)
{
    struct Echo : MessageReceiver
    {
        WindowHandle Self = NoWindow;
        std::vector<std::uintptr_t> Seen;
        void OnMessage(WindowMessage& message) override
        {
            Seen.push_back(message.WParam);
            // Message 1 posts 2, 2 posts 3, and 3 stops, so three messages from one post show that
            // messages posted during a pump are delivered within the same DispatchPending.
            if (message.WParam < 3)
                PostMessage(Self, Message(WM_APP, message.WParam + 1));
        }
    } echo;
    echo.Self = RegisterWindow(echo);
    PostMessage(echo.Self, Message(WM_APP, 1));
    EXPECT_EQ(m_Queue.DispatchPending(), 3u);
    EXPECT_EQ(echo.Seen, (std::vector<std::uintptr_t>{1, 2, 3}));
    UnregisterWindow(echo.Self);
}

TEST_F(MessageQueueTest, PostsFromManyThreadsAllArriveInEachThreadsOrder)
{
    RecordingWindow window;
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i)
                PostMessage(window.Handle(), Message(WM_APP + static_cast<std::uint32_t>(t), static_cast<std::uintptr_t>(i)));
        });
    // 4 × 500 = 2000 posts must all be queued before the posters are joined and the queue pumped.
    ASSERT_TRUE(m_Queue.WaitForPending(Threads * PerThread, 10s));
    for (auto& poster : posters)
        poster.join();

    m_Queue.DispatchPending();
    ASSERT_EQ(window.Received.size(), static_cast<std::size_t>(Threads * PerThread));
    std::vector<std::uintptr_t> next(Threads, 0);
    for (const WindowMessage& message : window.Received)
    {
        // Only the order within each thread is checked: next[thread] is the sequence number
        // expected from that thread, and threads may interleave freely.
        std::size_t thread = message.Message - WM_APP;
        EXPECT_EQ(message.WParam, next[thread]++);
    }
}

TEST_F(MessageQueueTest, TakePendingHandsOverWithoutDelivering)
{
    RecordingWindow window;
    PostMessage(window.Handle(), Message(WM_APP + 5));
    // Only one message is pending, so waiting for two fails after 10 ms.
    EXPECT_FALSE(m_Queue.WaitForPending(2, 10ms));
    auto taken = m_Queue.TakePending();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].Window, window.Handle());
    EXPECT_EQ(taken[0].Message.Message, WM_APP + 5);
    // Taken messages leave the queue, so nothing is left to deliver.
    EXPECT_EQ(m_Queue.DispatchPending(), 0u);
    EXPECT_TRUE(window.Received.empty());
}

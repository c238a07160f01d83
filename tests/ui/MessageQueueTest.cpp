// Messages posted from any thread reach the window on the UI thread, or nowhere once it is gone; timers tick.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include "platform/MessageQueue.h"
#include "platform/ui/QtMessageQueue.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace uitest;

namespace
{

// Placed in the application range above WM_APP, so it does not clash with system messages.
constexpr UINT WM_TESTMESSAGE = WM_APP + 50;

// Records each test message's wParam, its string payload and the thread that handled it, plus the
// id of every timer tick.
class PostingDialog : public CRecordingDialog
{
public:
    std::vector<std::pair<WPARAM, std::string>> m_Received;
    std::vector<Qt::HANDLE> m_Threads;
    std::vector<UINT_PTR> m_Ticks;

    LRESULT OnTestMessage(WPARAM wParam, LPARAM)
    {
        // A message that carries no std::string payload is recorded with an empty string.
        const auto* text = GetCurrentMessage()->PayloadAs<std::string>();
        m_Received.emplace_back(wParam, text ? *text : std::string());
        m_Threads.push_back(QThread::currentThreadId());
        return 0;
    }
    void OnTimer(UINT_PTR id)
    {
        m_Ticks.push_back(id);
        // The timer is killed in the handler on the third tick, so exactly three ticks are
        // recorded.
        if (m_Ticks.size() == 3)
            KillTimer(id);
    }

protected:
    const MessageMap* GetMessageMap() const override
    {
        static const MessageMap map(CRecordingDialog::GetMessageMap(),
                                    {msg::Message(WM_TESTMESSAGE, &PostingDialog::OnTestMessage),
                                     msg::Timer(&PostingDialog::OnTimer)});
        return &map;
    }
};

class MessageQueueTest : public UiTest
{
protected:
    TestResources m_Resources;
};

TEST_F(MessageQueueTest, PostsFromAnotherThreadArriveInOrderOnTheUiThread)
{
    PostingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND window = dialog.GetSafeHwnd();
    // The lambda captures only the window handle. The dialog object itself is touched only on the
    // test's thread.
    std::thread worker([window] {
        for (int i = 1; i <= 3; ++i)
        {
            platform::WindowMessage message;
            message.Message = WM_TESTMESSAGE;
            message.WParam = WPARAM(i);
            message.Payload = std::string("text ") + std::to_string(i);
            platform::PostMessage(window, std::move(message));
        }
    });
    worker.join();
    // After the join all three posts are queued, but none is delivered until this thread processes
    // events.
    EXPECT_TRUE(dialog.m_Received.empty()) << "posting never delivers at once";
    ProcessEvents(20);
    ASSERT_EQ(dialog.m_Received.size(), 3u);
    EXPECT_EQ(dialog.m_Received[0], (std::pair<WPARAM, std::string>{1, "text 1"}));
    EXPECT_EQ(dialog.m_Received[2], (std::pair<WPARAM, std::string>{3, "text 3"}));
    // Every handler ran on the test's thread, the one that processed the events, not on the
    // worker's thread.
    for (Qt::HANDLE thread : dialog.m_Threads)
        EXPECT_EQ(thread, QThread::currentThreadId());
}

TEST_F(MessageQueueTest, AMessageForAWindowThatWentIsDroppedAndItsPayloadFreed)
{
    auto payload = std::make_shared<int>(7);
    // The weak_ptr owns nothing, so it expires exactly when the queued message's copy of the
    // payload is released.
    std::weak_ptr<int> watch = payload;
    {
        PostingDialog dialog;
        ASSERT_TRUE(dialog.Create());
        platform::WindowMessage message;
        message.Message = WM_TESTMESSAGE;
        message.Payload = std::move(payload);
        EXPECT_TRUE(platform::PostMessage(dialog.GetSafeHwnd(), std::move(message)));
        EXPECT_FALSE(watch.expired());
        dialog.DestroyWindow();
        // Once the window is destroyed, posting to it fails.
        EXPECT_FALSE(dialog.PostMessage(WM_TESTMESSAGE));
        ProcessEvents(20);
        EXPECT_TRUE(dialog.m_Received.empty());
    }
    // The message queued before the destroy was never delivered, and its payload has been freed.
    EXPECT_TRUE(watch.expired());
}

TEST_F(MessageQueueTest, TimersTickUntilKilled)
{
    PostingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // Timer id 1 ticks every 5 ms. The loop waits at most 100 rounds of 5 ms for three ticks, and
    // the extra 30 ms would catch a fourth. KillTimer returns false because the handler has
    // already killed the timer.
    dialog.SetTimer(1, 5);
    for (int i = 0; i < 100 && dialog.m_Ticks.size() < 3; ++i)
        ProcessEvents(5);
    ProcessEvents(30);
    EXPECT_EQ(dialog.m_Ticks, (std::vector<UINT_PTR>{1, 1, 1}));
    EXPECT_FALSE(dialog.KillTimer(1));
}

// A queue whose Enqueue holds the poster inside it until released (or a second has passed), so that a teardown
// can be started while a post is half done.
class HeldQueue : public platform::MessageQueue
{
public:
    // Marks the post as inside and wakes WaitUntilInside. It then waits up to one second for
    // Release and marks the post finished. The message itself is discarded.
    void Enqueue(platform::WindowHandle, platform::WindowMessage&&) override
    {
        std::unique_lock lock(m_Mutex);
        m_Inside = true;
        m_Changed.notify_all();
        m_Changed.wait_for(lock, std::chrono::seconds(1), [this] { return m_Released; });
        m_Finished = true;
    }

    void WaitUntilInside()
    {
        std::unique_lock lock(m_Mutex);
        // The wait is bounded at five seconds, so a post that never arrives fails the test instead
        // of hanging it.
        m_Changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_Inside; });
    }
    void Release()
    {
        std::lock_guard lock(m_Mutex);
        m_Released = true;
        m_Changed.notify_all();
    }
    bool Finished()
    {
        std::lock_guard lock(m_Mutex);
        return m_Finished;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Inside = false;
    bool m_Released = false;
    bool m_Finished = false;
};

// Puts the program's queue back whatever the test did with it.
struct RestoreQtQueue
{
    // Drops the queue left by an earlier restore before making a fresh InstalledQtMessageQueue.
    // The static member keeps the new queue alive after the test.
    ~RestoreQtQueue()
    {
        m_Restored.reset();
        m_Restored = std::make_unique<ui::InstalledQtMessageQueue>();
    }
    static inline std::unique_ptr<ui::InstalledQtMessageQueue> m_Restored;
};

TEST_F(MessageQueueTest, TakingTheQueueAwayWaitsForAPostInFlight)
{
    PostingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND window = dialog.GetSafeHwnd();
    HeldQueue held;
    RestoreQtQueue restore;
    // From here until the teardown, every post goes to held.
    platform::SetMessageQueue(&held);

    std::thread poster([window] {
        platform::WindowMessage message;
        message.Message = WM_TESTMESSAGE;
        platform::PostMessage(window, std::move(message));
    });
    // The teardown starts only once the poster is inside Enqueue, so the removal really overlaps a
    // post in flight.
    held.WaitUntilInside();
    std::atomic<bool> removed{false};
    std::thread teardown([&] {
        platform::SetMessageQueue(nullptr);
        removed = true;
    });
    // The 50 ms give the teardown thread time to finish if nothing held it back, so a false
    // "removed" shows that it is waiting for the post.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(removed) << "the queue is taken away while a post is still inside it";
    held.Release();
    teardown.join();
    poster.join();
    // Enqueue had returned before SetMessageQueue(nullptr) did.
    EXPECT_TRUE(held.Finished());
    EXPECT_TRUE(removed);

    // A post after the teardown is dropped, its payload freed.
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    platform::WindowMessage late;
    late.Message = WM_TESTMESSAGE;
    late.Payload = std::move(payload);
    // With no queue installed, PostMessage fails and the payload is released at once.
    EXPECT_FALSE(platform::PostMessage(window, std::move(late)));
    EXPECT_TRUE(watch.expired());
}

TEST_F(MessageQueueTest, WorkersMayPostWhileTheProgramsQueueIsTornDown)
{
    PostingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    HWND window = dialog.GetSafeHwnd();
    RestoreQtQueue restore;
    platform::SetMessageQueue(nullptr);  // only the queues made below take the workers' posts
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
    {
        // Each worker posts continuously, with a 64-character payload, until stop is set.
        workers.emplace_back([&] {
            while (!stop)
            {
                platform::WindowMessage message;
                message.Message = WM_TESTMESSAGE;
                message.Payload = std::string(64, 'x');
                platform::PostMessage(window, std::move(message));
            }
        });
    }
    // The program's exit, many times over: the queue goes while the workers post.
    for (int round = 0; round < 200; ++round)
    {
        // Each round installs a queue, lets the workers post into it for a moment, then destroys
        // it while they are still posting.
        auto queue = std::make_unique<ui::InstalledQtMessageQueue>();
        std::this_thread::yield();
        queue.reset();
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    // Events are processed so that any message that did get through would show up in m_Received.
    ProcessEvents(10);
    EXPECT_TRUE(dialog.m_Received.empty()) << "messages of a queue that went are dropped";
}

}  // namespace

// Messages posted from any thread reach the window on the UI thread, or nowhere once it is gone; timers tick.
#include "tests/ui/TestDialogs.h"
#include "tests/ui/support/UiTestSupport.h"

#include "platform/MessageQueue.h"

#include <QThread>

#include <memory>
#include <string>
#include <thread>

using namespace uitest;

namespace
{

constexpr UINT WM_TESTMESSAGE = WM_APP + 50;

class PostingDialog : public CRecordingDialog
{
public:
    std::vector<std::pair<WPARAM, std::string>> m_Received;
    std::vector<Qt::HANDLE> m_Threads;
    std::vector<UINT_PTR> m_Ticks;

    LRESULT OnTestMessage(WPARAM wParam, LPARAM)
    {
        const auto* text = GetCurrentMessage()->PayloadAs<std::string>();
        m_Received.emplace_back(wParam, text ? *text : std::string());
        m_Threads.push_back(QThread::currentThreadId());
        return 0;
    }
    void OnTimer(UINT_PTR id)
    {
        m_Ticks.push_back(id);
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
    EXPECT_TRUE(dialog.m_Received.empty()) << "posting never delivers at once";
    ProcessEvents(20);
    ASSERT_EQ(dialog.m_Received.size(), 3u);
    EXPECT_EQ(dialog.m_Received[0], (std::pair<WPARAM, std::string>{1, "text 1"}));
    EXPECT_EQ(dialog.m_Received[2], (std::pair<WPARAM, std::string>{3, "text 3"}));
    for (Qt::HANDLE thread : dialog.m_Threads)
        EXPECT_EQ(thread, QThread::currentThreadId());
}

TEST_F(MessageQueueTest, AMessageForAWindowThatWentIsDroppedAndItsPayloadFreed)
{
    auto payload = std::make_shared<int>(7);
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
        EXPECT_FALSE(dialog.PostMessage(WM_TESTMESSAGE));
        ProcessEvents(20);
        EXPECT_TRUE(dialog.m_Received.empty());
    }
    EXPECT_TRUE(watch.expired());
}

TEST_F(MessageQueueTest, TimersTickUntilKilled)
{
    PostingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.SetTimer(1, 5);
    for (int i = 0; i < 100 && dialog.m_Ticks.size() < 3; ++i)
        ProcessEvents(5);
    ProcessEvents(30);
    EXPECT_EQ(dialog.m_Ticks, (std::vector<UINT_PTR>{1, 1, 1}));
    EXPECT_FALSE(dialog.KillTimer(1));
}

}  // namespace

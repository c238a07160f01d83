// What the window tests share: a Qt application on the offscreen platform with the program's message queue, an
// answerer for modal prompts that records them and answers from a script, and snapshots of what was drawn.
#pragma once

#include "platform/ui/ModalSeam.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace uitest
{

// Creates the application object (once per process) and the program's message queue.
void EnsureApplication();

// Lets queued events and posted messages run, for at most the time given.
void ProcessEvents(int milliseconds = 0);

// Records every prompt and answers each with the next scripted answer. A prompt without an answer left is a test
// failure (answered with IDCANCEL), so nothing ever waits for a person.
class PromptScript
{
public:
    using Answer = std::function<INT_PTR(ui::Prompt&)>;

    PromptScript();
    ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    void Then(Answer answer);
    void ThenReturn(INT_PTR result);
    void ThenChooseFile(const QString& path);

    struct Seen
    {
        ui::PromptKind Kind;
        QString Caption;
        QString Text;
        UINT Type;
        QString Footer;
        QString Filter;
        QString DefaultExtension;
        DWORD Flags;
    };
    const std::vector<Seen>& Prompts() const { return m_Seen; }
    std::size_t Unused() const { return m_Answers.size(); }

private:
    std::deque<Answer> m_Answers;
    std::vector<Seen> m_Seen;
    ui::PromptAnswerer m_Previous;
};

// While it lives, message boxes show on the (offscreen) screen instead of going to the prompt script, and the first
// that shows is handed to the action, once it is visible; the script answers again afterwards.
class OnScreenMessageBox
{
public:
    explicit OnScreenMessageBox(std::function<void(QMessageBox& box)> action);
    ~OnScreenMessageBox();
    OnScreenMessageBox(const OnScreenMessageBox&) = delete;
    OnScreenMessageBox& operator=(const OnScreenMessageBox&) = delete;

private:
    ui::PromptAnswerer m_Script;
    QTimer m_Poll;
};

// When OSTRELAN_SNAPSHOT_DIR names a folder, writes the widget (or image) there as <name>.png for a person to
// look at; otherwise does nothing.
void SaveSnapshot(QWidget* widget, const QString& name);
void SaveSnapshot(const QImage& image, const QString& name);

// The fixture of the window tests.
class UiTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureApplication(); }
};

}  // namespace uitest

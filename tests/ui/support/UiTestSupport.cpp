/*
 * Provides the process-wide pieces the window tests share. A Qt application on the offscreen
 * platform is created once, with the program's message queue installed beside it. ProcessEvents
 * pumps events for a set time. PromptScript and OnScreenMessageBox each swap the prompt answerer
 * through ui::SetPromptAnswerer and restore the earlier one in their destructors, so they must be
 * destroyed in reverse order. SaveSnapshot writes images only when a folder is configured.
 */
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/QtMessageQueue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QWidget>

#include <cstdlib>

namespace uitest
{

void EnsureApplication()
{
    // Returns early once an application exists, so only the first call does the setup.
    if (QApplication::instance())
        return;
    // The offscreen platform, with the options a test run gives it (a screen of its own).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "ostrelan-test";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run: widgets of one test may be deleted late by the next.
    new QApplication(argc, argv);
    // Created after the application and kept until the process exits.
    static ui::InstalledQtMessageQueue queue;
}

void ProcessEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // A do-while, so even the default of 0 ms pumps events once.
    do
    {
        // Sent explicitly because processEvents alone does not carry out deletions scheduled with
        // deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

PromptScript::PromptScript()
{
    // The lambda captures this, which is why copying is deleted. The previous answerer is kept for
    // the destructor.
    m_Previous = ui::SetPromptAnswerer([this](ui::Prompt& prompt) -> INT_PTR {
        // Every prompt is recorded before it is answered, so unexpected prompts also show up in
        // Prompts().
        m_Seen.push_back({prompt.Kind, prompt.Caption, prompt.Text, prompt.Type, prompt.Footer, prompt.Filter,
                          prompt.DefaultExtension, prompt.Flags});
        if (m_Answers.empty())
        {
            ADD_FAILURE() << "unexpected prompt \"" << prompt.Caption.toStdString() << "\": "
                          << prompt.Text.toStdString();
            return IDCANCEL;
        }
        // Answers are used in the order they were added.
        Answer answer = std::move(m_Answers.front());
        m_Answers.pop_front();
        return answer(prompt);
    });
}

PromptScript::~PromptScript()
{
    ui::SetPromptAnswerer(std::move(m_Previous));
}

void PromptScript::Then(Answer answer)
{
    m_Answers.push_back(std::move(answer));
}

void PromptScript::ThenReturn(INT_PTR result)
{
    Then([result](ui::Prompt&) { return result; });
}

void PromptScript::ThenChooseFile(const QString& path)
{
    Then([path](ui::Prompt& prompt) -> INT_PTR {
        prompt.Path = path;
        return IDOK;
    });
}

OnScreenMessageBox::OnScreenMessageBox(std::function<void(QMessageBox& box)> action)
    : m_Script(ui::SetPromptAnswerer({}))
{
    QObject::connect(&m_Poll, &QTimer::timeout, [this, action = std::move(action)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The timer stops before the action runs, so the action runs only once even if it starts a
        // nested event loop.
        m_Poll.stop();
        action(*box);
    });
    m_Poll.start(10);
}

OnScreenMessageBox::~OnScreenMessageBox()
{
    ui::SetPromptAnswerer(std::move(m_Script));
}

void SaveSnapshot(QWidget* widget, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("OSTRELAN_SNAPSHOT_DIR") || !widget)
        return;
    SaveSnapshot(widget->grab().toImage(), name);
}

void SaveSnapshot(const QImage& image, const QString& name)
{
    QString folder = qEnvironmentVariable("OSTRELAN_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Creates any missing folders in the path before saving.
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

}  // namespace uitest

/*
 * Runs the real sheet offscreen against the emulated HID backend. SetUp swaps in the program's
 * resources, per-case XDG config and state folders, the emulator backend and theApp as device-link
 * host, and clears theApp's flags and the live-data globals. TearDown stops live data, joins
 * workers and restores those settings in roughly reverse order. RunSheet answers the sheet's modal
 * prompt through m_Prompts so the body runs while the sheet is shown. WaitUntil and Settle pump
 * the Qt event loop.
 */
#include "tests/app/support/SheetFixture.h"

#include "device/DeviceLinkHost.h"
#include "device/LiveData.h"
#include "online/ServiceConfig.h"
#include "platform/HidBackend.h"
#include "platform/Http.h"
#include "platform/WorkerThreads.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"

#include <QApplication>
#include <QElapsedTimer>

#include <mutex>

namespace apptest
{

void SheetTest::SetUp()
{
    GlobalStateTest::SetUp();
    uitest::EnsureApplication();
    // The previous table is kept so it can be restored at the end of TearDown.
    m_PreviousResources = ui::SetResourceTable(&GetProgramResources());
    m_PreviousConfigHome = qgetenv("XDG_CONFIG_HOME");
    m_PreviousStateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toUtf8());
    // Files the program writes land under m_Home, for example <tmp>/config and <tmp>/state, so
    // each case starts from empty folders.
    qputenv("XDG_STATE_HOME", (m_Home.path() + QStringLiteral("/state")).toUtf8());
    platform::SetHidBackend(&m_Backend);
    SetDeviceLinkHost(&theApp);
    theApp.m_AreAllFeaturesVisible = false;
    theApp.m_UpdateAllFirmware = false;
    theApp.m_LogSettings = 0;
    // The General page checks for a newer program when its window opens: the maker's site is a loopback port here,
    // where nothing listens, so the check fails at once and silently.
    platform::SetHttpTestRoute({std::string(), {std::string(OSTRELAN_UPDATE_SITE_HOST) + ":443:127.0.0.1:1"}});
    // The live-data globals are reset while holding g_DeviceLock.
    std::lock_guard lock(g_DeviceLock);
    g_LiveParams = {};
    g_SavedLiveParams = {};
    g_LiveReports.clear();
}

void SheetTest::TearDown()
{
    StopLiveData();
    // Workers are joined after live data stops and before CloseLiveData, so none still runs while
    // it closes and the globals are cleared.
    platform::JoinWorkerThreads();
    CloseLiveData();
    {
        std::lock_guard lock(g_DeviceLock);
        g_LiveParams = {};
        g_SavedLiveParams = {};
        g_LiveReports.clear();
    }
    // Lets messages still queued by the stopped work run while the HID backend and host are still
    // installed.
    Settle();
    platform::SetHttpTestRoute({});
    SetDeviceLinkHost(nullptr);
    platform::SetHidBackend(nullptr);
    theApp.m_AreAllFeaturesVisible = false;
    theApp.m_LogSettings = 0;
    qputenv("XDG_CONFIG_HOME", m_PreviousConfigHome);
    qputenv("XDG_STATE_HOME", m_PreviousStateHome);
    ui::SetResourceTable(m_PreviousResources);
    GlobalStateTest::TearDown();
}

std::shared_ptr<emulator::EmulatedDevice> SheetTest::AddDevice(emulator::DeviceModel model, emulator::Form form)
{
    return m_Backend.AddDevice(model, form);
}

INT_PTR SheetTest::RunSheet(const std::function<void(CAppPropertySheet& sheet)>& body, INT_PTR whenLeftOpen)
{
    CAppPropertySheet sheet;
    theApp.m_Sheet = &sheet;
    // This answers the sheet's modal prompt. It shows and activates the window and settles so the
    // first device read is handled. It then runs the body and returns whenLeftOpen as the answer.
    m_Prompts.Then([&](ui::Prompt&) -> INT_PTR {
        QWidget* window = sheet.GetWidget();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        Settle();
        body(sheet);
        return whenLeftOpen;
    });
    INT_PTR result = sheet.DoModal();
    // Cleared so theApp keeps no pointer to the sheet after this stack-local object is destroyed.
    theApp.m_Sheet = nullptr;
    return result;
}

bool SheetTest::WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock. A condition already true returns at once, and a
    // false one is retried after each 1 ms of event processing until more than timeoutMilliseconds
    // have passed.
    while (!condition())
    {
        if (timer.elapsed() > timeoutMilliseconds)
            return false;
        uitest::ProcessEvents(1);
    }
    return true;
}

void SheetTest::Settle(int milliseconds)
{
    uitest::ProcessEvents(milliseconds);
}

QString SheetTest::TextOf(CWnd& page, int id)
{
    CWnd* control = page.GetDlgItem(id);
    // When the page has no control with this id, the result is an empty string.
    return control ? control->GetWindowText() : QString();
}

QStringList SheetTest::PageTitles(CAppPropertySheet& sheet)
{
    QStringList titles;
    for (int index = 0; index < sheet.GetPageCount(); ++index)
        titles << sheet.GetPage(index)->GetTitle();
    return titles;
}

QStringList SheetTest::MessageBoxTexts() const
{
    QStringList texts;
    for (const auto& prompt : m_Prompts.Prompts())
    {
        if (prompt.Kind == ui::PromptKind::MessageBox)
            texts << prompt.Text;
    }
    return texts;
}

}  // namespace apptest

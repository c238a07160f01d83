// The main sheet run for real, offscreen, against the device emulator: the fixture of the sheet's and the pages'
// tests. It installs the program's resources, the emulator as the HID backend and the application object as the
// device link's host, answers modal prompts from a script, and restores the program's globals afterwards.
//
//   TEST_F(SheetTest, ...)
//   {
//       auto device = AddDevice(emulator::DeviceModel::PV3);
//       RunSheet([&](CAppPropertySheet& sheet) {
//           // the sheet is shown and has read the device
//           EXPECT_EQ(sheet.GetPageCount(), ...);
//       });
//   }
#pragma once

#include "app/App.h"
#include "app/AppPropertySheet.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/ui/Resources.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace apptest
{

class SheetTest : public GlobalStateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A device of the family in the emulated system, present from the start (no arrival notification).
    std::shared_ptr<emulator::EmulatedDevice> AddDevice(emulator::DeviceModel model,
                                                        emulator::Form form = emulator::Form::Application);

    // Runs the main sheet modally as the program does (theApp.m_Sheet set while it runs). body runs once the sheet
    // is shown and the messages of its first device read have been handled; the sheet closes after it, unless the
    // body closed it. Returns how the body ended the sheet (IDOK or IDCANCEL), else whenLeftOpen.
    INT_PTR RunSheet(const std::function<void(CAppPropertySheet& sheet)>& body, INT_PTR whenLeftOpen = IDCANCEL);

    // Lets posted messages and events run until the condition holds or the time is up; true when it held.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
    // Lets what is queued now run (and what that queues, for a short while).
    static void Settle(int milliseconds = 30);

    // The text of a control of the page, or of its window when it has none.
    static QString TextOf(CWnd& page, int id);
    // The tab titles of the sheet's pages, in order.
    static QStringList PageTitles(CAppPropertySheet& sheet);
    // The texts of the message boxes shown so far, in order.
    QStringList MessageBoxTexts() const;

    uitest::PromptScript m_Prompts;
    // Before the devices go: their restart threads end first.
    emulator::EmulatedHidBackend m_Backend;
    // The user's folders (profile, settings log copies) for this case alone.
    QTemporaryDir m_Home;

private:
    const ResourceTable* m_PreviousResources = nullptr;
    QByteArray m_PreviousConfigHome;
    QByteArray m_PreviousStateHome;
};

}  // namespace apptest

// The fixture of the X server tests: a server of the test's own, the user's folders, and the programs started on it.
#pragma once

#include "tests/e2e/EmulatedProgram.h"
#include "tests/x11/XServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

using State = QMap<QString, QString>;

inline const QString MainWindowTitle = QStringLiteral("Ostrelan");
constexpr int WindowTimeout = 15000;

// The emulated device has been read: the overview shows its serial number.
bool DeviceRead(const State& state);
bool Shown(const State& state);
// A window the server shows blank (never painted) is one colour throughout.
int ColoursIn(const QImage& image);

class XProgramTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // The programs' environment: the test's user folders, Qt's X11 platform on this server, the scale given.
    QProcessEnvironment ProgramEnvironment(double scale = 1.0) const;
    // The emulator-backed program with its window mapped; the window, or 0 after a failed assertion.
    XWindow StartEmulated(EmulatedProgram& program, const QStringList& arguments, double scale = 1.0);
    // The window's part of the screen once it has been painted and has stopped changing; bounded.
    QImage SettledImage(XWindow window);
    // The whole screen into $OSTRELAN_SNAPSHOT_DIR/<name>.png, when that is set.
    void SaveScreenshot(const QString& name);
    // A viewable window of the process, with the title when one is given, mapped since m_Server.WatchMaps(); bounded.
    std::optional<XWindow> WaitForNewWindow(long pid, const QString& title = QString());
    // Closes the window as the user does: "Escape" on the keyboard, or "CloseRequest", the window manager's close.
    void CloseAsTheUser(XWindow window, const QString& way);
    // Asks until the condition holds or the window time-out is up; whether it held.
    static bool Eventually(const std::function<bool()>& condition);
    // Presses the keys in the window and types the name (a path, or a name in the dialog's folder) into the file
    // dialog that opens; a failed assertion when no dialog comes or it does not take the name.
    void ChooseInFileDialog(XWindow window, long pid, const QString& keys, const QString& name);
    // The same through the General page's "&Import Settings...".
    void ChooseInImportDialog(XWindow window, long pid, const QString& path);
    // Presses the keys in the window, types the folder's name and Return into the file dialog that opens, then the
    // file's name and Return as the user goes on typing, without clearing the name box first; a failed assertion when
    // the dialog closes on the folder or does not take the file. The dialog inside the folder goes to screenshot.
    void ChooseInFolderInFileDialog(XWindow window, long pid, const QString& keys, const QString& folder,
                                    const QString& name, const QString& screenshot = QString());

    UserFolders m_Folders;
    XServer m_Server;
};

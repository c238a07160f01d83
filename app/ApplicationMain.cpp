/*
 * Builds the Qt application, makes numbers use the "C" locale, installs the program's resource
 * table and message queue, and passes the command line (less the program path) and the environment
 * to theApp before its start-up runs.
 */
#include "app/ApplicationMain.h"

#include "app/TextConversion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtMessageQueue.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"

#include <QApplication>

#include <clocale>
#include <exception>

int RunApplication(int argc, char** argv, const AppEnvironment& environment, const std::function<void()>& started)
{
    QApplication application(argc, argv);
    // Qt takes the user's locale for everything; numbers are read and written the program's way.
    std::setlocale(LC_NUMERIC, "C");
    ui::SetResourceTable(&GetProgramResources());
    // Installed before started and InitInstance run, and it lives until the function returns.
    ui::InstalledQtMessageQueue queue;
    if (started)
        started();

    QStringList arguments = QApplication::arguments();
    // Qt lists the program path first; theApp gets only the user's arguments.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    theApp.SetCommandLine(arguments);
    theApp.SetEnvironment(environment);
    try
    {
        theApp.InitInstance();
    }
    catch (const std::exception& e)
    {
        // Before any window: the cryptographic set-up failed.
        ui::ShowMessageBox(nullptr, QStringLiteral("Ostrelan cannot start: ") + FromAnsi(e.what()),
                           QStringLiteral("Ostrelan"), MB_OK | MB_ICONERROR);
        // ExitInstance still runs after a failed start, and the code set here is what it returns.
        theApp.SetExitCode(1);
    }
    return theApp.ExitInstance();
}

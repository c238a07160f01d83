// The program with the device emulator, run in a process of its own (offscreen) and driven over its standard input.
#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

// The user's folders of one test: runtime (0700), profile and state, shared by the processes a test starts.
class UserFolders
{
public:
    UserFolders();
    ~UserFolders();
    QProcessEnvironment Environment() const;
    QString Runtime() const;

private:
    std::unique_ptr<QTemporaryDir> m_Root;
};

class EmulatedProgram
{
public:
    explicit EmulatedProgram(const UserFolders& folders);
    ~EmulatedProgram();

    // Starts the program with these arguments (emulator options and program arguments).
    bool Start(const QStringList& arguments);
    // Sends one command and waits for its answer; the lines printed before it.
    QStringList Command(const QString& line, int timeoutMilliseconds = 10000);
    // The window's state fields (window, minimized, pages, title, line, serial).
    QMap<QString, QString> State();
    // Asks for the state until the condition holds or the time is up; the last state.
    QMap<QString, QString> WaitForState(const std::function<bool(const QMap<QString, QString>&)>& condition,
                                        int timeoutMilliseconds = 10000);
    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitForExit(int timeoutMilliseconds = 10000);
    void Kill();
    QProcess& Process() { return m_Process; }

private:
    QString ReadLine(int timeoutMilliseconds);

    QProcess m_Process;
};

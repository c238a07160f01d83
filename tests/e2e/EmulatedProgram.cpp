/*
 * Runs the emulated program as a child process in its own temporary XDG folders and talks to it
 * through a line protocol. Commands go to its standard input, and the answer lines are read from
 * its standard output until "done <command word>" arrives. State and WaitForState build on
 * Command. WaitForExit and the destructor end the process.
 */
#include "tests/e2e/EmulatedProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

// The runtime folder is limited to its owner (0700), as XDG_RUNTIME_DIR requires.
UserFolders::UserFolders() : m_Root(std::make_unique<QTemporaryDir>())
{
    QDir root(m_Root->path());
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Defined here rather than in the header because QTemporaryDir is only forward-declared there, and
// unique_ptr needs the complete type to delete it.
UserFolders::~UserFolders() = default;

QString UserFolders::Runtime() const
{
    return QDir(m_Root->path()).filePath(QStringLiteral("runtime"));
}

QProcessEnvironment UserFolders::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QDir root(m_Root->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
    return environment;
}

EmulatedProgram::EmulatedProgram(const UserFolders& folders)
{
    m_Process.setProcessEnvironment(folders.Environment());
    // Standard error goes through to the test's own output, while standard output stays readable
    // for the protocol.
    m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

EmulatedProgram::~EmulatedProgram()
{
    // Closing the input is tried first. A process still running after 5 s is killed.
    if (m_Process.state() != QProcess::NotRunning)
    {
        m_Process.closeWriteChannel();
        if (!m_Process.waitForFinished(5000))
            Kill();
    }
}

bool EmulatedProgram::Start(const QStringList& arguments)
{
    m_Process.start(QStringLiteral(OSTRELAN_EMULATED_PROGRAM), arguments);
    return m_Process.waitForStarted(10000);
}

QString EmulatedProgram::ReadLine(int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!m_Process.canReadLine())
    {
        int left = timeoutMilliseconds - int(timer.elapsed());
        if (left <= 0 || m_Process.state() == QProcess::NotRunning)
            return QString();
        m_Process.waitForReadyRead(left);
    }
    // canReadLine guarantees that a trailing newline is present, and chopped(1) removes it. A null
    // string means the time ran out or the process ended.
    return QString::fromUtf8(m_Process.readLine()).chopped(1);
}

QStringList EmulatedProgram::Command(const QString& line, int timeoutMilliseconds)
{
    m_Process.write((line + u'\n').toUtf8());
    m_Process.waitForBytesWritten(timeoutMilliseconds);
    // For example, "fault delay 10 700" ends when the line "done fault" arrives.
    const QString done = QStringLiteral("done ") + line.section(u' ', 0, 0);
    QStringList lines;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMilliseconds)
    {
        QString answer = ReadLine(timeoutMilliseconds - int(timer.elapsed()));
        if (answer.isNull())
            break;
        if (answer == done)
            return lines;
        lines << answer;
    }
    // On a time-out, whatever lines arrived so far are returned without the done line.
    return lines;
}

QMap<QString, QString> EmulatedProgram::State()
{
    QMap<QString, QString> fields;
    for (const QString& line : Command(QStringLiteral("state")))
    {
        QStringList parts = line.split(u'\t');
        if (parts.value(0) != QStringLiteral("state"))
            continue;
        for (const QString& part : parts.mid(1))
            fields.insert(part.section(u'=', 0, 0), part.section(u'=', 1));
    }
    return fields;
}

QMap<QString, QString> EmulatedProgram::WaitForState(
    const std::function<bool(const QMap<QString, QString>&)>& condition, int timeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    QMap<QString, QString> state = State();
    // Polls every 20 ms and also stops once the process is no longer running.
    while (!condition(state) && timer.elapsed() < timeoutMilliseconds && m_Process.state() == QProcess::Running)
    {
        QThread::msleep(20);
        state = State();
    }
    return state;
}

int EmulatedProgram::WaitForExit(int timeoutMilliseconds)
{
    if (m_Process.state() != QProcess::NotRunning && !m_Process.waitForFinished(timeoutMilliseconds))
        return -1;
    // A crash counts as -1, just like a time-out.
    return m_Process.exitStatus() == QProcess::NormalExit ? m_Process.exitCode() : -1;
}

void EmulatedProgram::Kill()
{
    m_Process.kill();
    m_Process.waitForFinished(5000);
}

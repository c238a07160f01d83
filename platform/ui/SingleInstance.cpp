#include "platform/ui/SingleInstance.h"

#include "platform/InstanceLock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ui
{

namespace
{

// The one request a later start may make, and the running instance's two answers.
constexpr char RaiseRequest[] = "raise\n";
constexpr char RaisedAnswer[] = "raised\n";
constexpr char ClosingAnswer[] = "closing\n";

// How often a later start looks at the lock, and asks again while nobody answers "raised": the running instance may
// be between taking its lock and listening, or closing, and the lock may have gone to another start meanwhile.
constexpr std::chrono::milliseconds PollInterval{50};
constexpr std::chrono::milliseconds AskAgainInterval{250};

// A folder of this user's that nobody else can enter or write.
bool IsPrivateFolder(const QString& path)
{
    struct stat info{};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

int Milliseconds(std::chrono::milliseconds duration)
{
    return int(std::max<std::chrono::milliseconds::rep>(0, duration.count()));
}

// A later start's request to whoever holds the lock, answered with one line.
class RaiseRequestSocket
{
public:
    enum class State
    {
        Idle,    // not asked, or the last one asked is closing or went without answering: ask again
        Asked,   // waiting for the answer
        Raised,  // the running instance raised its window
    };

    explicit RaiseRequestSocket(QString path) : m_Path(std::move(path)) {}

    State GetState() const { return m_State; }

    // Asks whoever listens now; a local connection is made or refused at once.
    void Ask()
    {
        m_Socket.abort();
        m_Socket.connectToServer(m_Path);
        if (!m_Socket.waitForConnected(Milliseconds(PollInterval)))
        {
            m_Socket.abort();
            return;
        }
        m_Socket.write(RaiseRequest, qint64(sizeof RaiseRequest - 1));
        m_Socket.flush();
        m_State = State::Asked;
    }

    // Waits at most `time` for the answer.
    void Await(std::chrono::milliseconds time)
    {
        if (!m_Socket.canReadLine())
            m_Socket.waitForReadyRead(Milliseconds(time));
        if (m_Socket.canReadLine())
        {
            const QByteArray answer = m_Socket.readLine();
            m_State = answer == RaisedAnswer ? State::Raised : State::Idle;
            m_Socket.disconnectFromServer();
        }
        else if (m_Socket.state() != QLocalSocket::ConnectedState)
        {
            m_State = State::Idle;
        }
    }

private:
    QString m_Path;
    QLocalSocket m_Socket;
    State m_State = State::Idle;
};

}  // namespace

SingleInstance::SingleInstance(QString name) : m_Name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

QString SingleInstance::RuntimeFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QDir(runtime).absolutePath();
    QString own = QDir::temp().filePath(QStringLiteral("ostrelan-%1").arg(::getuid()));
    QByteArray encoded = QFile::encodeName(own);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(own) ? own : QString();
}

QString SingleInstance::SocketPath() const
{
    return QDir(m_Folder).filePath(m_Name + QStringLiteral(".socket"));
}

SingleInstance::Result SingleInstance::Acquire(std::function<bool()> onRaise, std::chrono::milliseconds wait)
{
    Release();
    m_HolderProcess = 0;
    m_Folder = RuntimeFolder();
    if (m_Folder.isEmpty())
        return Result::Failed;
    m_Lock = std::make_unique<platform::InstanceLock>(
        QFile::encodeName(QDir(m_Folder).filePath(m_Name + QStringLiteral(".lock"))).toStdString());

    RaiseRequestSocket request(SocketPath());
    QElapsedTimer waited;
    waited.start();
    std::chrono::milliseconds lastAsked = -AskAgainInterval;
    for (;;)
    {
        const platform::InstanceLock::State lock = m_Lock->TryLock();
        if (lock == platform::InstanceLock::State::Held)
        {
            Listen(onRaise);
            return Result::First;
        }
        if (lock == platform::InstanceLock::State::Failed)
        {
            m_Lock.reset();
            return Result::Failed;
        }
        const std::chrono::milliseconds elapsed(waited.elapsed());
        const bool timeUp = elapsed >= wait;
        // The holder may have changed since the last answer (a start that waited too took the lock): ask again.
        if (!timeUp && request.GetState() == RaiseRequestSocket::State::Idle && elapsed - lastAsked >= AskAgainInterval)
        {
            lastAsked = elapsed;
            request.Ask();
        }
        // An answer on its way as the time runs out still counts.
        const std::chrono::milliseconds pause = timeUp ? PollInterval : std::min(PollInterval, wait - elapsed);
        if (request.GetState() == RaiseRequestSocket::State::Asked)
            request.Await(pause);
        else if (!timeUp)
            QThread::msleep(static_cast<unsigned long>(Milliseconds(pause)));
        if (request.GetState() == RaiseRequestSocket::State::Raised)
        {
            m_Lock.reset();
            return Result::AlreadyRunning;
        }
        if (timeUp)
            break;
    }
    m_HolderProcess = m_Lock->HolderHint();
    m_Lock.reset();
    return Result::NotAnswering;
}

void SingleInstance::Listen(const std::function<bool()>& onRaise)
{
    const QString socketPath = SocketPath();
    // The lock is ours, so a socket file left there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath);
    m_Server = std::make_unique<QLocalServer>();
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_Server->listen(socketPath))
    {
        m_Server.reset();
        return;
    }
    QLocalServer* server = m_Server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onRaise] {
        while (QLocalSocket* socket = server->nextPendingConnection())
        {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onRaise] {
                // One short line; anything else closes the connection unanswered.
                if (socket->bytesAvailable() < qint64(sizeof RaiseRequest - 1))
                    return;
                QByteArray request = socket->read(sizeof RaiseRequest - 1);
                if (request == RaiseRequest)
                {
                    const bool raised = onRaise && onRaise();
                    const char* answer = raised ? RaisedAnswer : ClosingAnswer;
                    socket->write(answer, qint64(std::strlen(answer)));
                }
                socket->disconnectFromServer();
            });
        }
    });
}

void SingleInstance::StopListening()
{
    // The socket file goes with the server: later starts find nobody to ask and wait for the lock.
    m_Server.reset();
}

void SingleInstance::Release()
{
    StopListening();
    m_Lock.reset();
}

bool BringWindowToForeground(const QString& exactTitle)
{
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        if (window->isVisible() && window->windowTitle() == exactTitle)
        {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return true;
        }
    }
    return false;
}

}  // namespace ui

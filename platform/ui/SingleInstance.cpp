#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace ui
{

namespace
{

// The one request a later start may make.
constexpr char RaiseRequest[] = "raise\n";

// A folder of this user's that nobody else can enter or write.
bool IsPrivateFolder(const QString& path)
{
    struct stat info{};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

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

SingleInstance::Result SingleInstance::Acquire(std::function<void()> onRaise)
{
    Release();
    m_Folder = RuntimeFolder();
    if (m_Folder.isEmpty())
        return Result::Failed;
    m_Lock = std::make_unique<QLockFile>(QDir(m_Folder).filePath(m_Name + QStringLiteral(".lock")));
    // Only a lock whose process is gone is stale, never one that is merely old.
    m_Lock->setStaleLockTime(0);
    if (!m_Lock->tryLock(0))
    {
        QLockFile::LockError error = m_Lock->error();
        m_Lock.reset();
        return error == QLockFile::LockFailedError ? Result::AlreadyRunning : Result::Failed;
    }

    QString socketPath = QDir(m_Folder).filePath(m_Name + QStringLiteral(".socket"));
    // The lock is ours, so a socket file left there belongs to a process that is gone.
    QLocalServer::removeServer(socketPath);
    m_Server = std::make_unique<QLocalServer>();
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_Server->listen(socketPath))
    {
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
                    if (request == RaiseRequest && onRaise)
                        onRaise();
                    socket->disconnectFromServer();
                });
            }
        });
    }
    else
    {
        m_Server.reset();
    }
    return Result::First;
}

bool SingleInstance::AskToRaise(int timeoutMilliseconds)
{
    QString folder = m_Folder.isEmpty() ? RuntimeFolder() : m_Folder;
    if (folder.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QDir(folder).filePath(m_Name + QStringLiteral(".socket")));
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    socket.write(RaiseRequest, qint64(sizeof RaiseRequest - 1));
    bool written = socket.waitForBytesWritten(timeoutMilliseconds);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::Release()
{
    m_Server.reset();
    if (m_Lock)
    {
        m_Lock->unlock();
        m_Lock.reset();
    }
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

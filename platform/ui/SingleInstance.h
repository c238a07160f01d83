// One running instance per user: a lock file and a local socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// which only the user can enter). A later start finds the lock held and asks the running instance over the socket to
// raise its window; the running one answers whether it did. One that is closing (it holds the lock until its workers
// have ended) answers that it is closing, or no longer listens: the later start then keeps asking whoever holds the
// lock, within a bound, and runs once it has the lock itself. Only a living process holds the lock (the kernel's lock
// on the file, or, where the file system refuses those, the file itself while its holder runs on this host): a lock
// file left by an instance that crashed never blocks a start.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;

namespace platform
{
class InstanceLock;
}

namespace ui
{

class SingleInstance
{
public:
    enum class Result
    {
        First,           // this process holds the lock and listens for later starts
        AlreadyRunning,  // another process holds it and has raised its window
        NotAnswering,    // another process holds it and neither raised its window nor ended within the wait
                         // (HolderProcess() names it when that is known)
        Failed,          // no lock could be made (no usable folder, or neither locks nor links in it): go on as
                         // if alone
    };

    // name: the lock's and socket's name, e.g. "Ostrelan.app".
    explicit SingleInstance(QString name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and, when it is this process's, starts listening; onRaise runs on the UI thread for each later
    // start that asks, and returns whether a window came to the front (false: this instance is closing). When
    // another process holds the lock, asks it to raise its window and, unless it does, waits at most `wait` for
    // its lock. Blocks the calling thread meanwhile; call before any window exists.
    Result Acquire(std::function<bool()> onRaise, std::chrono::milliseconds wait);
    // After NotAnswering: the process that holds the lock, as the lock file names it; 0 when not known.
    qint64 HolderProcess() const { return m_HolderProcess; }
    // Stops listening while keeping the lock: from now on later starts wait for this process to end.
    void StopListening();
    // Stops listening and gives the lock up.
    void Release();

    // The folder of the lock and socket: $XDG_RUNTIME_DIR when it is a folder of this user's that only they can
    // enter, else a folder of their own in the temporary folder, made so. Empty when neither can be had.
    static QString RuntimeFolder();

private:
    // Listens for later starts.
    void Listen(const std::function<bool()>& onRaise);
    QString SocketPath() const;

    QString m_Name;
    QString m_Folder;
    std::unique_ptr<platform::InstanceLock> m_Lock;
    qint64 m_HolderProcess = 0;
    std::unique_ptr<QLocalServer> m_Server;
};

// Raises and activates the top-level window whose title is exactly this one; false when there is none.
bool BringWindowToForeground(const QString& exactTitle);

}  // namespace ui

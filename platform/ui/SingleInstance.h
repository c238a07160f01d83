// One running instance per user: a lock file and a local socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// which only the user can enter). A later start finds the lock held, asks the running instance over the socket to
// raise its window, and ends. A lock left by an instance that crashed never blocks a start: the lock names its
// process, and a lock whose process is gone is taken over.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace ui
{

class SingleInstance
{
public:
    enum class Result
    {
        First,           // this process holds the lock and listens for later starts
        AlreadyRunning,  // another process holds it
        Failed,          // no lock could be made (no usable folder): go on as if alone
    };

    // name: the lock's and socket's name, e.g. "Ostrelan.app".
    explicit SingleInstance(QString name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and, when it is this process's, starts listening; onRaise runs on the UI thread for each later
    // start that asks.
    Result Acquire(std::function<void()> onRaise);
    // From a later start: asks the running instance to raise its window; false when it did not answer in time.
    bool AskToRaise(int timeoutMilliseconds = 2000);
    // Stops listening and gives the lock up.
    void Release();

    // The folder of the lock and socket: $XDG_RUNTIME_DIR when it is a folder of this user's that only they can
    // enter, else a folder of their own in the temporary folder, made so. Empty when neither can be had.
    static QString RuntimeFolder();

private:
    QString m_Name;
    QString m_Folder;
    std::unique_ptr<QLockFile> m_Lock;
    std::unique_ptr<QLocalServer> m_Server;
};

// Raises and activates the top-level window whose title is exactly this one; false when there is none.
bool BringWindowToForeground(const QString& exactTitle);

}  // namespace ui

#include "platform/WorkerThreads.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{

struct Worker
{
    std::jthread Thread;
    std::atomic<bool> Finished{false};
};

std::mutex g_WorkersMutex;
std::list<std::shared_ptr<Worker>> g_Workers;

// Takes the finished workers out of the list (under the lock); joining them is left to the caller.
std::list<std::shared_ptr<Worker>> TakeFinished()
{
    std::list<std::shared_ptr<Worker>> finished;
    for (auto it = g_Workers.begin(); it != g_Workers.end();)
    {
        auto next = std::next(it);
        if ((*it)->Finished.load())
            finished.splice(finished.end(), g_Workers, it);
        it = next;
    }
    return finished;
}

}  // namespace

void StartWorkerThread(std::function<void(std::stop_token)> work)
{
    auto worker = std::make_shared<Worker>();
    std::list<std::shared_ptr<Worker>> finished;
    {
        std::lock_guard lock(g_WorkersMutex);
        finished = TakeFinished();
        g_Workers.push_back(worker);
        // Started under the lock so that JoinWorkerThreads never sees a worker without its thread.
        worker->Thread = std::jthread([worker = worker.get(), work = std::move(work)](std::stop_token stop) {
            work(stop);
            worker->Finished.store(true);
        });
    }
    // A finished thread may still be returning from its function; joining it is quick.
    for (auto& done : finished)
        done->Thread.join();
}

void JoinWorkerThreads()
{
    std::list<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard lock(g_WorkersMutex);
        workers.swap(g_Workers);
    }
    for (auto& worker : workers)
        worker->Thread.request_stop();
    for (auto& worker : workers)
        worker->Thread.join();
}

}  // namespace platform

/*
 * Runs an asynchronous read on top of a blocking read, sharing one State between the caller and
 * the registered wait's worker thread. BeginRead marks a read pending. RunWait waits for that or
 * for the deadline, reads outside the lock, stores the result and calls the callback with false;
 * at the deadline it calls it with true. GetReadResult hands over a completed result once and
 * clears the pending read. EndWait stops a wait's loop and, unless called from its own callback,
 * blocks until the loop has finished.
 */
#include "platform/OverlappedReader.h"

#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace platform
{
namespace
{

using Clock = std::chrono::steady_clock;

// One registration: its own stop request, and the flag that tells other threads its loop has ended.
struct WaitState
{
    std::function<void(bool)> Callback;
    std::chrono::milliseconds Timeout{0};
    std::stop_source Stop;
    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;
    // Set by the loop's thread when it starts, so that EndWait can tell it is being called from
    // inside the callback, where waiting for the loop would never end.
    std::atomic<std::thread::id> Thread{};
};

void EndWait(const std::shared_ptr<WaitState>& wait)
{
    wait->Stop.request_stop();
    if (wait->Thread.load() == std::this_thread::get_id())
        return;  // called from the callback: the loop ends when it returns
    std::unique_lock lock(wait->Mutex);
    wait->Ended.wait(lock, [&] { return wait->Finished; });
}

}  // namespace

struct OverlappedReader::State
{
    explicit State(BlockingRead read) : Read(std::move(read)) {}

    const BlockingRead Read;
    std::mutex Mutex;
    std::condition_variable_any Changed;
    bool Pending = false;
    bool Completed = false;
    std::size_t Size = 0;
    HidResult Result;
    std::array<std::uint8_t, HidConnection::ReportSize> Buffer{};
    // The wait currently registered; RegisterReadWait replaces it and the destructor takes it.
    std::shared_ptr<WaitState> Wait;

    void RunWait(const std::shared_ptr<WaitState>& wait, std::stop_token exit);
};

namespace
{

class RegisteredWait : public ReadWait
{
public:
    explicit RegisteredWait(std::shared_ptr<WaitState> wait) : m_Wait(std::move(wait)) {}
    ~RegisteredWait() override { Unregister(); }
    void Unregister() override { EndWait(m_Wait); }

private:
    std::shared_ptr<WaitState> m_Wait;
};

}  // namespace

void OverlappedReader::State::RunWait(const std::shared_ptr<WaitState>& wait, std::stop_token exit)
{
    wait->Thread.store(std::this_thread::get_id());
    // Stopping all workers at exit ends this loop too, through the wait's own stop source.
    std::stop_callback stopAtExit(exit, [&] { wait->Stop.request_stop(); });
    std::stop_token stop = wait->Stop.get_token();
    auto deadline = Clock::now() + wait->Timeout;
    // The deadline restarts after every callback: with a 100 ms timeout and a read completing at
    // 30 ms, the next timeout fires near 130 ms.
    auto fire = [&](bool timedOut) {
        wait->Callback(timedOut);
        deadline = Clock::now() + wait->Timeout;
    };

    while (!stop.stop_requested())
    {
        std::size_t size = 0;
        {
            std::unique_lock lock(Mutex);
            bool readNow = Changed.wait_until(lock, stop, deadline, [this] { return Pending && !Completed; });
            if (stop.stop_requested())
                break;
            if (!readNow)
            {
                // The lock is released before the callback so that the callback can call
                // GetReadResult or BeginRead, which take the same mutex.
                lock.unlock();
                fire(true);
                continue;
            }
            size = Size;
        }

        std::array<std::uint8_t, HidConnection::ReportSize> buffer{};
        // The read gets only the time left to the deadline, clamped at zero, so a slow read cannot
        // delay the timeout callback.
        auto remaining = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                                  std::chrono::milliseconds(0));
        HidResult result = Read(std::span(buffer.data(), size), remaining, stop);
        if (stop.stop_requested())
            break;
        // A read that timed out reports a timeout only when the deadline has really passed;
        // otherwise the loop waits again.
        if (result.Status == HidStatus::TimedOut)
        {
            if (Clock::now() >= deadline)
                fire(true);
            continue;
        }
        {
            std::lock_guard lock(Mutex);
            if (!Pending)
                continue;  // the read was abandoned meanwhile
            Completed = true;
            Result = result;
            // The result is stored before fire(false), so the callback can already collect it with
            // GetReadResult.
            Buffer = buffer;
        }
        fire(false);
    }

    std::lock_guard lock(wait->Mutex);
    wait->Finished = true;
    wait->Ended.notify_all();
}

OverlappedReader::OverlappedReader(BlockingRead read) : m_State(std::make_shared<State>(std::move(read))) {}

OverlappedReader::~OverlappedReader()
{
    std::shared_ptr<WaitState> wait;
    {
        std::lock_guard lock(m_State->Mutex);
        // EndWait is called outside this lock because the loop needs m_State->Mutex to reach its
        // end.
        wait = std::move(m_State->Wait);
    }
    if (wait)
        EndWait(wait);
}

HidResult OverlappedReader::BeginRead(std::size_t size)
{
    {
        std::lock_guard lock(m_State->Mutex);
        // A second BeginRead while a read is pending, a size of zero and a size above ReportSize
        // are all refused.
        if (m_State->Pending || size == 0 || size > HidConnection::ReportSize)
            return {HidStatus::Failed, 0};
        m_State->Pending = true;
        m_State->Completed = false;
        m_State->Size = size;
    }
    m_State->Changed.notify_all();
    return {HidStatus::Ok, 0};
}

HidResult OverlappedReader::GetReadResult(std::span<std::uint8_t> out)
{
    std::lock_guard lock(m_State->Mutex);
    if (!m_State->Pending)
        return {HidStatus::Failed, 0};
    if (!m_State->Completed)
        return {HidStatus::Pending, 0};
    m_State->Pending = false;
    m_State->Completed = false;
    // Copies the smallest of the three sizes and zeroes the rest: for an out of 64, a requested
    // size of 64 and 10 bytes read, 10 bytes are copied and 54 are zeroed.
    std::size_t copied = std::min({out.size(), m_State->Result.Bytes, m_State->Size});
    std::copy_n(m_State->Buffer.begin(), copied, out.begin());
    std::fill(out.begin() + copied, out.end(), 0);
    return m_State->Result;
}

std::unique_ptr<ReadWait> OverlappedReader::RegisterReadWait(std::function<void(bool timedOut)> callback,
                                                             std::chrono::milliseconds timeout)
{
    auto wait = std::make_shared<WaitState>();
    wait->Callback = std::move(callback);
    wait->Timeout = timeout;

    std::shared_ptr<WaitState> previous;
    {
        std::lock_guard lock(m_State->Mutex);
        // Swapped under the lock; the previous wait is ended outside it for the same reason as in
        // the destructor.
        previous = std::exchange(m_State->Wait, wait);
    }
    if (previous)
        EndWait(previous);

    // The thread holds its own reference to the state, so the state stays alive until the loop
    // returns, even after the reader is gone.
    StartWorkerThread([state = m_State, wait](std::stop_token exit) { state->RunWait(wait, exit); });
    return std::make_unique<RegisteredWait>(wait);
}

}  // namespace platform

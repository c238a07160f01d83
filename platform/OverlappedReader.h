// The asynchronous read of a connection and its repeating wait, built on a blocking read that can be stopped.
// A connection implements BeginRead, GetReadResult and RegisterReadWait by forwarding to its OverlappedReader.
// The read is carried out by the registered wait's worker thread, so a read begun with no wait registered stays
// pending until a wait is registered.
#pragma once

#include "platform/HidBackend.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>

namespace platform
{

class OverlappedReader
{
public:
    // Reads one input report into buffer as HidConnection::Read does, waiting at most timeout; must return soon
    // after stop is requested (its result is then ignored).
    using BlockingRead = std::function<HidResult(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                                                 std::stop_token stop)>;

    explicit OverlappedReader(BlockingRead read);
    ~OverlappedReader();  // unregisters a wait that is still registered
    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    HidResult BeginRead(std::size_t size);
    HidResult GetReadResult(std::span<std::uint8_t> out);
    // One wait at a time: registering a new one unregisters the previous one first.
    std::unique_ptr<ReadWait> RegisterReadWait(std::function<void(bool timedOut)> callback,
                                               std::chrono::milliseconds timeout);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

}  // namespace platform

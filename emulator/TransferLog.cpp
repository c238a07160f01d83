/*
 * Records transfers under one mutex. Add drops entries while recording is off, and Entries and
 * Find hand back copies.
 */
#include "emulator/TransferLog.h"

#include <utility>

namespace emulator
{

void TransferLog::Add(LoggedTransfer transfer)
{
    std::lock_guard lock(m_Mutex);
    if (m_Recording)
        m_Entries.push_back(std::move(transfer));
}

void TransferLog::SetRecording(bool recording)
{
    std::lock_guard lock(m_Mutex);
    m_Recording = recording;
}

std::vector<LoggedTransfer> TransferLog::Entries() const
{
    std::lock_guard lock(m_Mutex);
    return m_Entries;
}

// Failed calls are skipped. An entry shorter than two bytes reads as command 0, so a search for
// command 0 can return it.
std::vector<LoggedTransfer> TransferLog::Find(Transfer kind, std::uint8_t command) const
{
    std::lock_guard lock(m_Mutex);
    std::vector<LoggedTransfer> found;
    for (const LoggedTransfer& entry : m_Entries)
        if (entry.Kind == kind && entry.Command() == command && entry.Status == platform::HidStatus::Ok)
            found.push_back(entry);
    return found;
}

void TransferLog::Clear()
{
    std::lock_guard lock(m_Mutex);
    m_Entries.clear();
}

}  // namespace emulator

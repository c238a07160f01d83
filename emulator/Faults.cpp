/*
 * Creates fault descriptions through factory functions and picks, for each host call, the ones
 * that fire. Every factory but FailCall leaves On empty, so the fault matches either request call.
 * After and Repeat return the same Fault, so they chain onto a factory. FaultList keeps its faults
 * in the order added, under one mutex, and Take spends Skip before Times.
 */
#include "emulator/Faults.h"

#include <utility>

namespace emulator
{

namespace
{

Fault OnRequest(Fault::Kind what, std::uint8_t command)
{
    Fault fault;
    fault.What = what;
    fault.Command = command;
    return fault;
}

bool IsRequest(Transfer call)
{
    return call == Transfer::SetFeature || call == Transfer::SetOutputReport;
}

// With On set, only that transfer matches; with On empty, only SetFeature and SetOutputReport
// match. An empty Command matches any call, and a set one matches only a call carrying that
// command, so NoReply(7) never matches a GetFeature read.
bool Matches(const Fault& fault, Transfer call, std::optional<std::uint8_t> command)
{
    bool callMatches = fault.On ? *fault.On == call : IsRequest(call);
    bool commandMatches = !fault.Command || (command && *fault.Command == *command);
    return callMatches && commandMatches;
}

}  // namespace

Fault Fault::FailCall(Transfer on, std::optional<std::uint8_t> command, platform::HidStatus status)
{
    Fault fault;
    fault.What = Kind::FailCall;
    fault.On = on;
    fault.Command = command;
    fault.Status = status;
    return fault;
}

Fault Fault::AckStatus(std::uint8_t command, std::uint8_t status)
{
    Fault fault = OnRequest(Kind::AckStatus, command);
    fault.Value = status;
    return fault;
}

Fault Fault::NoReply(std::uint8_t command)
{
    return OnRequest(Kind::NoReply, command);
}

Fault Fault::ReplyLength(std::uint8_t command, std::uint8_t length)
{
    Fault fault = OnRequest(Kind::ReplyLength, command);
    fault.Value = length;
    return fault;
}

Fault Fault::ReplySize(std::uint8_t command, std::size_t size)
{
    Fault fault = OnRequest(Kind::ReplySize, command);
    fault.Size = size;
    return fault;
}

Fault Fault::ReportBefore(std::uint8_t command, std::vector<std::uint8_t> report)
{
    Fault fault = OnRequest(Kind::ReportBefore, command);
    fault.Report = std::move(report);
    return fault;
}

Fault Fault::Disconnect(std::uint8_t command)
{
    return OnRequest(Kind::Disconnect, command);
}

Fault Fault::Delay(std::uint8_t command, std::chrono::milliseconds duration)
{
    Fault fault = OnRequest(Kind::Delay, command);
    fault.Duration = duration;
    return fault;
}

Fault& Fault::After(int skip)
{
    Skip = skip;
    return *this;
}

Fault& Fault::Repeat(int times)
{
    Times = times;
    return *this;
}

void FaultList::Add(Fault fault)
{
    std::lock_guard lock(m_Mutex);
    m_Faults.push_back(std::move(fault));
}

void FaultList::Clear()
{
    std::lock_guard lock(m_Mutex);
    m_Faults.clear();
}

// For example, After(2).Repeat(3) lets the first two matching calls pass, fires on the next three,
// and is erased on its third firing. Several faults can fire on one call, and their copies come
// back in the order they were added.
std::vector<Fault> FaultList::Take(Transfer call, std::optional<std::uint8_t> command)
{
    std::lock_guard lock(m_Mutex);
    std::vector<Fault> firing;
    for (auto it = m_Faults.begin(); it != m_Faults.end();)
    {
        if (!Matches(*it, call, command))
        {
            ++it;
            continue;
        }
        if (it->Skip > 0)
        {
            --it->Skip;
            ++it;
            continue;
        }
        firing.push_back(*it);
        if (it->Times == 1)
        {
            // erase yields the next element, so the loop continues without an increment.
            it = m_Faults.erase(it);
            continue;
        }
        // A Times of 0, or below 0, is neither erased nor decremented, so the fault fires on every
        // later match.
        if (it->Times > 1)
            --it->Times;
        ++it;
    }
    return firing;
}

}  // namespace emulator

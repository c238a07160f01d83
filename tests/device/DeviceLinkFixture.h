// A fixture for the device link: an emulated system (HID backend, notifications), a recording message queue, a
// window that receives the posts, a manual tick clock and short time-outs. Saves and restores the globals.
#pragma once

#include "device/LiveData.h"
#include "emulator/EmulatedHidBackend.h"
#include "platform/RecordingMessageQueue.h"
#include "platform/TickClock.h"
#include "platform/WindowMessage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VendorIdText.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


// Polls the condition until it holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

class DeviceLinkTest : public GlobalStateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The messages posted to `window` so far with this id (all of them are taken from the queue).
    std::size_t TakePosted(std::uint32_t message, platform::WindowHandle window);
    // Live-mode values the device received, in order.
    static std::vector<std::uint8_t> LiveModesSent(emulator::EmulatedDevice& device);
    static std::size_t QueuedLiveReports();

    // Before the backend, so that the devices' restart threads have ended before these go.
    platform::RecordingMessageQueue m_Queue;
    platform::ManualTickClock m_Clock{1000};
    emulator::EmulatedHidBackend m_Backend;
    platform::WindowHandle m_Window = platform::NoWindow;
    platform::WindowHandle m_OtherWindow = platform::NoWindow;

private:
    struct Receiver : platform::MessageReceiver
    {
        void OnMessage(platform::WindowMessage&) override {}
    };
    Receiver m_Receiver;
    std::vector<platform::PostedMessage> m_Taken;
};

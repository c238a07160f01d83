/*
 * Sets up the firmware-update sheet cases on top of SheetTest. SetUpTestSuite makes one signing
 * key for the whole process. Each SetUp applies the constructor's sync-read timeout and a 20 s
 * loader-arrival wait, then makes the program trust that key's public half. TearDown joins workers
 * before removing the starter and injected images, then puts back the previous timeouts and
 * trusted key. SignedContainer builds two-section containers signed with that same key.
 */
#include "tests/app/support/FirmwareSheetFixture.h"

#include "device/FirmwareUpdateStarter.h"
#include "device/LoaderArrivalEvent.h"
#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareContainer.h"
#include "platform/DeviceTimeouts.h"
#include "platform/WorkerThreads.h"
#include "res/firmware/FirmwareImages.h"
#include "tools/firmware-image/FirmwareContainerWriter.h"

#include <optional>

namespace apptest
{

namespace
{

// Made once per process: generating a key takes a while.
std::optional<FirmwareSigningKey> g_Key;
std::vector<uint8_t> g_PublicKey;

}  // namespace

FirmwareSheetTest::FirmwareSheetTest(std::chrono::milliseconds syncRead) : m_SyncRead(syncRead)
{
}

void FirmwareSheetTest::SetUpTestSuite()
{
    InitCryptography();
    if (!g_Key)
    {
        // Generate runs only while g_Key is empty, so every later suite in the process reuses the
        // first key and public key.
        g_Key.emplace(FirmwareSigningKey::Generate());
        g_PublicKey = g_Key->PublicKey();
    }
}

void FirmwareSheetTest::SetUp()
{
    SheetTest::SetUp();
    platform::DeviceTimeouts timeouts;
    timeouts.SyncRead = m_SyncRead;
    timeouts.LoaderArrival = std::chrono::seconds(20);
    platform::SetDeviceTimeouts(timeouts);
    m_SavedKey = g_FirmwarePublicKey;
    // m_SavedKey holds what was trusted before this case, and TearDown restores it as its last
    // step.
    g_FirmwarePublicKey = g_PublicKey;
}

void FirmwareSheetTest::TearDown()
{
    // No worker of this case may outlive it.
    platform::JoinWorkerThreads();
    // These are removed only after the worker threads have been joined just above.
    SetFirmwareUpdateStarter(nullptr);
    RemoveInjectedFirmwareImages();
    SheetTest::TearDown();
    g_LoaderArrived.Close();
    platform::SetDeviceTimeouts({});
    g_FirmwarePublicKey = m_SavedKey;
}

const FirmwareSigningKey& FirmwareSheetTest::Key()
{
    // Valid only after SetUpTestSuite has filled g_Key.
    return *g_Key;
}

std::vector<uint8_t> FirmwareSheetTest::SignedContainer(const char* magic, const std::vector<uint8_t>& first,
                                                        const std::vector<uint8_t>& second)
{
    FirmwareContainerWriter writer(magic);
    writer.AddSection(0x11, first).AddSection(0x22, second);
    // The trailer takes the digest of the two sections before the signature is added.
    writer.AddTrailer(writer.SignedDigest());
    writer.AddSignature(*g_Key);
    return writer.Bytes();
}

}  // namespace apptest

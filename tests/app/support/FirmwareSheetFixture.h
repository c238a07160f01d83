// The sheet run against the device emulator for firmware updates: a signing key of the suite's own that the program
// trusts for the case, bounded device waits, and no update, starter or injected image left behind by a case.
#pragma once

#include "tests/app/support/SheetFixture.h"
#include "tools/firmware-image/FirmwareSigningKey.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace apptest
{

class FirmwareSheetTest : public SheetTest
{
public:
    // The key the program trusts during the case.
    static const FirmwareSigningKey& Key();
    // A container of two sections (0x11, 0x22) with its trailer, signed with Key().
    static std::vector<uint8_t> SignedContainer(const char* magic, const std::vector<uint8_t>& first,
                                                const std::vector<uint8_t>& second);

protected:
    // How long a synchronous device read may take in these cases.
    explicit FirmwareSheetTest(std::chrono::milliseconds syncRead = std::chrono::seconds(1));

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

private:
    std::chrono::milliseconds m_SyncRead;
    std::span<const uint8_t> m_SavedKey;
};

}  // namespace apptest

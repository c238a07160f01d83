/*
 * Checks how firmware images are found by name and by resource id. Images embedded at build time
 * are found only when present. Injected images override them until RemoveInjectedFirmwareImages.
 * Unknown names or ids resolve to nothing. TearDown removes injections so no test sees another
 * test's images.
 */
#include "res/firmware/FirmwareImages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

class FirmwareImagesTest : public ::testing::Test
{
protected:
    void TearDown() override { RemoveInjectedFirmwareImages(); }

    static bool IsEmbedded(std::string_view name)
    {
        const auto names = EmbeddedFirmwareImageNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(FirmwareImagesTest, OnlyImagesSuppliedToTheBuildAreAvailable)
{
    // A build without OSTRELAN_FIRMWARE_DIR embeds nothing, so every lookup reports "not available".
    for (const KnownFirmwareImage& image : kKnownFirmwareImages)
    {
        const auto bytes = FindFirmwareImage(image.Name);
        // A known image is found exactly when the build embedded it, and a found image is never
        // empty.
        EXPECT_EQ(bytes.has_value(), IsEmbedded(image.Name)) << image.Name;
        if (bytes)
        {
            EXPECT_FALSE(bytes->empty()) << image.Name;
        }
    }
    EXPECT_FALSE(FindFirmwareImage("no-such-image.bin"));
    EXPECT_FALSE(FindFirmwareImage(""));
}

TEST_F(FirmwareImagesTest, InjectedImagesAreFoundUntilRemoved)
{
    const std::string_view name = kKnownFirmwareImages[1].Name;
    InjectFirmwareImage(name, {1, 2, 3});
    EXPECT_EQ(FindFirmwareImage(name), (std::vector<uint8_t>{1, 2, 3}));

    // A second injection under the same name replaces the first, as the lookup now returns only
    // {9}.
    InjectFirmwareImage(name, {9});
    EXPECT_EQ(FindFirmwareImage(name), (std::vector<uint8_t>{9}));

    RemoveInjectedFirmwareImages();
    // After removal the lookup falls back to whatever the build embedded.
    EXPECT_EQ(FindFirmwareImage(name).has_value(), IsEmbedded(name));
}

TEST_F(FirmwareImagesTest, ResourceIdsFindTheirImageNames)
{
    for (const KnownFirmwareImage& image : kKnownFirmwareImages)
        EXPECT_EQ(FirmwareImageName(image.ResourceId), image.Name);
    // Ids outside the known table, including zero and a negative value, give no name.
    for (int unknown : {0, 101, 140, 145, -1})
        EXPECT_FALSE(FirmwareImageName(unknown)) << unknown;
}

}  // namespace

#include "platform/ReportDescriptor.h"
#include "tests/platform/HidDescriptors.h"

#include <gtest/gtest.h>

using platform::ParseReportDescriptor;
using platform::TopLevelCollection;
using Ids = std::set<std::uint8_t>;

TEST(ReportDescriptorTest, ApplicationDescriptorListsEveryTopLevelCollectionWithItsReports)
{
    auto collections = ParseReportDescriptor(hid_descriptors::Application);
    ASSERT_TRUE(collections);
    ASSERT_EQ(collections->size(), 4u);  // the mouse's nested physical collection is not a top-level one

    const TopLevelCollection& vendor = (*collections)[0];
    EXPECT_EQ(vendor.UsagePage, 0xFF00);
    EXPECT_EQ(vendor.Usage, 1);
    EXPECT_EQ(vendor.InputReports, Ids{1});
    EXPECT_EQ(vendor.OutputReports, Ids{1});
    EXPECT_EQ(vendor.FeatureReports, Ids{1});

    const TopLevelCollection& mouse = (*collections)[1];
    EXPECT_EQ(mouse.UsagePage, 0x01);  // the page in force at the collection, not the button page used inside it
    EXPECT_EQ(mouse.Usage, 0x02);
    EXPECT_EQ(mouse.InputReports, Ids{2});
    EXPECT_TRUE(mouse.OutputReports.empty());

    const TopLevelCollection& keyboard = (*collections)[2];
    EXPECT_EQ(keyboard.Usage, 0x06);
    EXPECT_EQ(keyboard.InputReports, Ids{3});
    EXPECT_EQ(keyboard.OutputReports, Ids{3});

    const TopLevelCollection& consumer = (*collections)[3];
    EXPECT_EQ(consumer.UsagePage, 0x0C);
    EXPECT_EQ(consumer.InputReports, Ids{4});
    EXPECT_TRUE(consumer.FeatureReports.empty());
}

TEST(ReportDescriptorTest, SingleCollectionForms)
{
    auto loader = ParseReportDescriptor(hid_descriptors::Loader);
    ASSERT_TRUE(loader);
    ASSERT_EQ(loader->size(), 1u);
    EXPECT_EQ((*loader)[0].OutputReports, Ids{1});

    // Without report ids every report counts as id 0, and a joystick has no output report at all.
    auto joystick = ParseReportDescriptor(hid_descriptors::Joystick);
    ASSERT_TRUE(joystick);
    ASSERT_EQ(joystick->size(), 1u);
    EXPECT_EQ((*joystick)[0].UsagePage, 0x01);
    EXPECT_EQ((*joystick)[0].Usage, 0x04);
    EXPECT_EQ((*joystick)[0].InputReports, Ids{0});
    EXPECT_TRUE((*joystick)[0].OutputReports.empty());
}

TEST(ReportDescriptorTest, PushAndPopRestoreTheReportId)
{
    const std::vector<std::uint8_t> descriptor = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // Usage Page, Usage, Collection
        0x85, 0x05,                                // Report ID (5)
        0xA4,                                      // Push
        0x85, 0x06, 0x75, 0x08, 0x95, 0x01,        // Report ID (6), Report Size, Report Count
        0x81, 0x02,                                // Input: report 6
        0xB4,                                      // Pop
        0xB1, 0x02,                                // Feature: report 5 again
        0xC0,
    };
    auto collections = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(collections);
    ASSERT_EQ(collections->size(), 1u);
    EXPECT_EQ((*collections)[0].InputReports, Ids{6});
    EXPECT_EQ((*collections)[0].FeatureReports, Ids{5});
}

TEST(ReportDescriptorTest, ExtendedUsageAndLongItems)
{
    const std::vector<std::uint8_t> descriptor = {
        0xFE, 0x02, 0x10, 0xAA, 0xBB,        // a long item with two data bytes: skipped whole
        0x05, 0x01,                          // Usage Page (Generic Desktop), overridden by the usage below
        0x0B, 0x01, 0x00, 0xA0, 0xFF,        // Usage (page 0xFFA0, usage 1) in four bytes
        0xA1, 0x01, 0x85, 0x01, 0x81, 0x02,  // Collection, Report ID (1), Input
        0xC0,
    };
    auto collections = ParseReportDescriptor(descriptor);
    ASSERT_TRUE(collections);
    ASSERT_EQ(collections->size(), 1u);
    EXPECT_EQ((*collections)[0].UsagePage, 0xFFA0);
    EXPECT_EQ((*collections)[0].Usage, 1);
    EXPECT_EQ((*collections)[0].InputReports, Ids{1});
}

TEST(ReportDescriptorTest, MalformedDescriptorsAreRefused)
{
    const std::vector<std::vector<std::uint8_t>> malformed = {
        {0x06, 0x00},                                // a two-byte item cut after one byte
        {0xA1, 0x01, 0xC0, 0xC0},                    // End Collection without its Collection
        {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01},        // a collection left open
        {0xB4},                                      // Pop without Push
        {0xFE, 0x05, 0x00, 0x01},                    // a long item cut short
        {0xFE},                                      // a long item without its size
    };
    for (const auto& descriptor : malformed)
        EXPECT_FALSE(ParseReportDescriptor(descriptor)) << "descriptor of " << descriptor.size() << " bytes";
}

TEST(ReportDescriptorTest, EmptyDescriptorHasNoCollection)
{
    auto collections = ParseReportDescriptor({});
    ASSERT_TRUE(collections);
    EXPECT_TRUE(collections->empty());
}

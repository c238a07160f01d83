/*
 * Pins down the Windows-form names built for HID interfaces: hardware ids such as
 * HID\VID_3C72&PID_0003&REV_0112, interface paths such as \\?\HID#VID_3C72&PID_0003#hidraw0, and
 * the parser that reads paths back into their fields. A collection number appears as a two-digit
 * &ColNN suffix, and collection 0 means no suffix. MakeHidInterfaces builds one hardware id and
 * path pair per collection, so its output is compared directly against the two single builders.
 */
#include "platform/HidInterfaceNames.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(HidInterfaceNamesTest, HardwareIdKeepsTheFieldsWhereTheMatchingLooksForThem)
{
    // Worked offsets: in HID\VID_3C72&PID_0003&REV_0112 the product id starts at index 17 and the
    // revision at index 26, for a length of 30, so any change in field widths fails these checks.
    std::string plain = MakeHardwareId(0x3C72, 0x0003, 0x0112, 0);
    EXPECT_EQ(plain, "HID\\VID_3C72&PID_0003&REV_0112");
    ASSERT_EQ(plain.size(), 30u);
    EXPECT_EQ(plain.substr(17, 4), "0003");  // product id
    EXPECT_EQ(plain.substr(26, 4), "0112");  // revision

    // Hex digits come out in upper case whatever the input case, and the collection is zero-padded
    // to two digits.
    EXPECT_EQ(MakeHardwareId(0xabcd, 0x00ef, 0x1a2b, 1), "HID\\VID_ABCD&PID_00EF&REV_1A2B&Col01");
    EXPECT_EQ(MakeHardwareId(0x3C72, 0x0001, 0x0000, 12), "HID\\VID_3C72&PID_0001&REV_0000&Col12");
}

TEST(HidInterfaceNamesTest, InterfacePathsCarryTheCollectionBeforeTheInstance)
{
    // In \\?\HID#VID_3C72&PID_0003&Col01#hidraw4 the product id stands at index 21, and the
    // collection suffix sits between the product id and the #instance part.
    std::string application = MakeInterfacePath(0x3C72, 0x0003, 1, "hidraw4");
    EXPECT_EQ(application, "\\\\?\\HID#VID_3C72&PID_0003&Col01#hidraw4");
    EXPECT_EQ(application.substr(21, 4), "0003");  // where the product id stands
    // Collection 0 leaves out the &Col part altogether.
    EXPECT_EQ(MakeInterfacePath(0x3C72, 0x0001, 0, "hidraw0"), "\\\\?\\HID#VID_3C72&PID_0001#hidraw0");
}

TEST(HidInterfaceNamesTest, OneInterfacePerCollectionAndNoSuffixForASingleOne)
{
    // A count of one gives a single interface with no &Col suffix, the same names collection 0
    // would give.
    auto single = MakeHidInterfaces(0x3C72, 0x0001, 0x0100, 1, "hidraw2");
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].HardwareId, "HID\\VID_3C72&PID_0001&REV_0100");
    EXPECT_EQ(single[0].InterfacePath, "\\\\?\\HID#VID_3C72&PID_0001#hidraw2");

    // With three collections, they are numbered from 1 and built by the same builders as above.
    auto several = MakeHidInterfaces(0x3C72, 0x0003, 0x0100, 3, "hidraw5");
    ASSERT_EQ(several.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(several[i].HardwareId, MakeHardwareId(0x3C72, 0x0003, 0x0100, i + 1));
        EXPECT_EQ(several[i].InterfacePath, MakeInterfacePath(0x3C72, 0x0003, i + 1, "hidraw5"));
    }

    // A collection count of zero yields no interfaces.
    EXPECT_TRUE(MakeHidInterfaces(0x3C72, 0x0003, 0x0100, 0, "hidraw5").empty());
}

TEST(HidInterfaceNamesTest, PathsReadBackInAnyLetterCase)
{
    struct Case
    {
        std::string path;
        std::uint16_t vendor, product;
        int collection;
        std::string instance;
    };
    // The last case is written entirely in lower case and must parse to the same ids; the Col12
    // case shows that a two-digit collection reads back as 12.
    const Case cases[] = {
        {MakeInterfacePath(0x3C72, 0x0003, 1, "hidraw4"), 0x3C72, 0x0003, 1, "hidraw4"},
        {MakeInterfacePath(0x3C72, 0x0001, 0, "hidraw0"), 0x3C72, 0x0001, 0, "hidraw0"},
        {MakeInterfacePath(0x046D, 0xC52B, 12, "hidraw11"), 0x046D, 0xC52B, 12, "hidraw11"},
        {"\\\\?\\hid#vid_3c72&pid_0003&col02#hidraw7", 0x3C72, 0x0003, 2, "hidraw7"},
    };
    for (const Case& c : cases)
    {
        // The result is empty on failure, so the assert guards the dereferences below.
        auto parts = ParseInterfacePath(c.path);
        ASSERT_TRUE(parts) << c.path;
        EXPECT_EQ(parts->VendorId, c.vendor) << c.path;
        EXPECT_EQ(parts->ProductId, c.product) << c.path;
        EXPECT_EQ(parts->Collection, c.collection) << c.path;
        EXPECT_EQ(parts->Instance, c.instance) << c.path;
    }
}

TEST(HidInterfaceNamesTest, OtherTextsAreNotPaths)
{
    // Col00, an empty or negative collection number, and an MI_ part in place of Col are all
    // refused, as is a hardware id.
    const char* const texts[] = {
        "",
        "/dev/hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003",             // no instance
        "\\\\?\\HID#VID_3C72&PID_0003#",            // empty instance
        "\\\\?\\HID#VID_3C7G&PID_0003#hidraw0",     // not hexadecimal
        "\\\\?\\HID#VID_3C72&PID_003#hidraw0",      // product id too short
        "\\\\?\\HID#VID_3C72&PID_0003&Col00#hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003&Col#hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003&Col-1#hidraw0",
        "\\\\?\\HID#VID_3C72&PID_0003&MI_00#hidraw0",
        "HID\\VID_3C72&PID_0003&REV_0100",          // a hardware id
    };
    for (const char* text : texts)
        EXPECT_FALSE(ParseInterfacePath(text)) << text;
}

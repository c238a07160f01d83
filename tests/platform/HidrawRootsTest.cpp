// The test-only roots: nodes are listed from a tree laid out as the kernel's, in number order, and opened there.
#include "platform/HidrawNodes.h"
#include "tests/platform/HidDescriptors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace platform;
namespace fs = std::filesystem;

namespace
{

// Each test gets a fresh folder with empty sys/class/hidraw and dev trees, and the node functions
// are pointed at it through SetHidrawRootsForTesting, so listings see only the nodes a test adds.
class HidrawRootsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps two test runs at once from sharing, or removing, each other's
        // tree.
        m_Root = fs::temp_directory_path() / ("ostrelan-roots-" + std::to_string(std::random_device()()));
        fs::create_directories(m_Root / "sys/class/hidraw");
        fs::create_directories(m_Root / "dev");
        SetHidrawRootsForTesting(HidrawRoots{m_Root / "dev", m_Root / "sys"});
    }
    void TearDown() override
    {
        // The roots are cleared before the tree is removed, so no later test lists from a path
        // that no longer exists.
        SetHidrawRootsForTesting(std::nullopt);
        fs::remove_all(m_Root);
    }

    // A HID device with one hidraw node, linked from class/hidraw as the kernel does.
    void AddNode(const std::string& node, std::uint16_t productId, const std::vector<std::uint8_t>& descriptor)
    {
        // Lays out sys/devices/<node>/1-2:1.0/hid, holding uevent and report_descriptor, with the
        // node's own folder under hid/hidraw/<node>.
        fs::path hid = m_Root / "sys/devices" / node / "1-2:1.0/hid";
        fs::create_directories(hid / "hidraw" / node);
        char uevent[64];
        // The product number is printed as eight hex digits, e.g. 3 gives 00000003, and the serial
        // is "S-" plus the node name, which the test reads back as "S-hidraw10".
        std::snprintf(uevent, sizeof uevent, "HID_ID=0003:00003C72:%08X\nHID_UNIQ=S-%s\n", productId, node.c_str());
        std::ofstream(hid / "uevent") << uevent;
        std::ofstream(hid / "report_descriptor", std::ios::binary)
            .write(reinterpret_cast<const char*>(descriptor.data()), static_cast<std::streamsize>(descriptor.size()));
        // From hid/hidraw/<node>, "../.." leads back to hid, so a reader following the node's
        // device link finds the uevent and descriptor.
        fs::create_directory_symlink("../..", hid / "hidraw" / node / "device");
        // A relative link keeps the tree valid wherever m_Root is; class/hidraw/hidraw2 points at
        // ../../devices/hidraw2/1-2:1.0/hid/hidraw/hidraw2.
        fs::create_directory_symlink(fs::relative(hid / "hidraw" / node, m_Root / "sys/class/hidraw"),
                                     m_Root / "sys/class/hidraw" / node);
    }

    fs::path m_Root;
};

TEST_F(HidrawRootsTest, NodesAreListedByNumberWithTheirDeviceFiles)
{
    // Added out of order: sorted as text, "hidraw10" would come before "hidraw2", so the expected
    // order shows the listing sorts by number.
    AddNode("hidraw10", 3, hid_descriptors::Application);
    AddNode("hidraw2", 1, hid_descriptors::Loader);
    // Not a node name, and a node whose device cannot be read: both left out.
    fs::create_directory(m_Root / "sys/class/hidraw/hidraw-x");
    AddNode("hidraw5", 1, {0x05, 0x01, 0xA1, 0x01});

    auto nodes = ListHidrawNodes();
    ASSERT_TRUE(nodes);
    // Two of the four class entries survive: hidraw-x and hidraw5 are dropped.
    ASSERT_EQ(nodes->size(), 2u);
    EXPECT_EQ((*nodes)[0].Name, "hidraw2");
    EXPECT_EQ((*nodes)[0].DevNode, (m_Root / "dev/hidraw2").string());
    EXPECT_EQ((*nodes)[0].Info.ProductId, 1);
    EXPECT_EQ((*nodes)[1].Name, "hidraw10");
    EXPECT_EQ((*nodes)[1].Info.SerialNumber, "S-hidraw10");
    EXPECT_EQ((*nodes)[1].Info.Collections.size(), 4u);

    auto found = FindHidrawNode("hidraw10");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->DevNode, (m_Root / "dev/hidraw10").string());
    // Lookup by name drops the same entries the listing does, as well as a number with no node and
    // a name holding a path part.
    EXPECT_FALSE(FindHidrawNode("hidraw5"));
    EXPECT_FALSE(FindHidrawNode("hidraw7"));
    EXPECT_FALSE(FindHidrawNode("../hidraw10"));
}

TEST_F(HidrawRootsTest, AMissingClassFolderIsAFailedListing)
{
    // Without the class folder the listing reports failure rather than an empty list.
    fs::remove_all(m_Root / "sys/class");
    EXPECT_FALSE(ListHidrawNodes());
}

}  // namespace

/*
 * Reads the installed udev rule file named at build time and checks that its non-comment text
 * matches the hidraw subsystem and the family's vendor id in lower-case hex, and that it adds the
 * uaccess tag.
 */
#include "platform/DeviceVendorId.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

TEST(UdevRuleTest, RuleGivesTheSeatUserTheFamilysHidrawNodes)
{
    std::ifstream file(OSTRELAN_UDEV_RULE_FILE);
    ASSERT_TRUE(file) << OSTRELAN_UDEV_RULE_FILE;
    std::stringstream content;
    content << file.rdbuf();

    // udev compares attribute values as text, and sysfs writes idVendor in lower case.
    char vendor[5];
    std::snprintf(vendor, sizeof vendor, "%04x", static_cast<unsigned>(DeviceVendorId));
    std::string rule;
    std::string line;
    // Comment lines are dropped, so a key that appears only in a comment does not pass.
    while (std::getline(content, line))
        if (!line.empty() && line[0] != '#')
            rule += line;
    EXPECT_NE(rule.find("SUBSYSTEM==\"hidraw\""), std::string::npos) << rule;
    EXPECT_NE(rule.find(std::string("ATTRS{idVendor}==\"") + vendor + "\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("TAG+=\"uaccess\""), std::string::npos) << rule;
}

// Report descriptors shaped like those of real devices, for the descriptor and sysfs tests.
#pragma once

#include <cstdint>
#include <vector>

namespace hid_descriptors
{

// A device running its application: a vendor collection (report id 1: input, output and feature) followed by the
// mouse, keyboard and consumer-control collections it also presents (report ids 2, 3 and 4).
inline const std::vector<std::uint8_t> Application = {
    // Collection 1: vendor-defined page 0xFF00, usage 1
    0x06, 0x00, 0xFF,  // Usage Page (0xFF00)
    0x09, 0x01,        // Usage (1)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0xFC,        //   Report Count (252)
    0x09, 0x01,        //   Usage (1)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0xFF,        //   Report Count (255)
    0x09, 0x02,        //   Usage (2)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0x09, 0x03,        //   Usage (3)
    0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
    0xC0,              // End Collection
    // Collection 2: mouse
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,  // Usage Page (Generic Desktop), Usage (Mouse), Collection (Application)
    0x85, 0x02,                          //   Report ID (2)
    0x09, 0x01, 0xA1, 0x00,              //   Usage (Pointer), Collection (Physical)
    0x05, 0x09, 0x19, 0x01, 0x29, 0x03,  //     Usage Page (Button), Usage Minimum (1), Usage Maximum (3)
    0x15, 0x00, 0x25, 0x01,              //     Logical Minimum (0), Logical Maximum (1)
    0x95, 0x03, 0x75, 0x01, 0x81, 0x02,  //     Report Count (3), Report Size (1), Input (Data, Variable, Absolute)
    0x95, 0x01, 0x75, 0x05, 0x81, 0x03,  //     padding: Input (Constant)
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31,  //     Usage Page (Generic Desktop), Usage (X), Usage (Y)
    0x15, 0x81, 0x25, 0x7F,              //     Logical Minimum (-127), Logical Maximum (127)
    0x75, 0x08, 0x95, 0x02, 0x81, 0x06,  //     Report Size (8), Report Count (2), Input (Data, Variable, Relative)
    0xC0,                                //   End Collection
    0xC0,                                // End Collection
    // Collection 3: keyboard, with its LED output report
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,  // Usage Page (Generic Desktop), Usage (Keyboard), Collection (Application)
    0x85, 0x03,                          //   Report ID (3)
    0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,  //   Usage Page (Keyboard), modifiers
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // Input (Data, Variable, Absolute)
    0x95, 0x05, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02,  // LEDs: Output (Data, Variable, Absolute)
    0x95, 0x03, 0x91, 0x03,                                      // padding: Output (Constant)
    0x95, 0x06, 0x75, 0x08, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00,  // keys: Input (Array)
    0xC0,                                                        // End Collection
    // Collection 4: consumer control
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01,  // Usage Page (Consumer), Usage (Consumer Control), Collection (Application)
    0x85, 0x04,                          //   Report ID (4)
    0x15, 0x00, 0x26, 0x9C, 0x02, 0x19, 0x00, 0x2A, 0x9C, 0x02,
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00,  //   Input (Array)
    0xC0,                                // End Collection
};

// The same device in its firmware loader: one vendor collection, report id 1, short input reports.
inline const std::vector<std::uint8_t> Loader = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  // Usage Page (0xFF00), Usage (1), Collection (Application)
    0x85, 0x01,                                //   Report ID (1)
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,  //   Logical Minimum (0), Logical Maximum (255), Report Size (8)
    0x95, 0x0B, 0x09, 0x01, 0x81, 0x02,        //   Report Count (11), Input
    0x95, 0xFF, 0x09, 0x02, 0x91, 0x02,        //   Report Count (255), Output
    0xC0,                                      // End Collection
};

// A plain joystick without report ids: what the device shows in joystick mode. It has no output report.
inline const std::vector<std::uint8_t> Joystick = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,  // Usage Page (Generic Desktop), Usage (Joystick), Collection (Application)
    0x09, 0x01, 0xA1, 0x00,              //   Usage (Pointer), Collection (Physical)
    0x09, 0x30, 0x09, 0x31,              //     Usage (X), Usage (Y)
    0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,  // Input
    0xC0,                                //   End Collection
    0x05, 0x09, 0x19, 0x01, 0x29, 0x08,  //   Usage Page (Button), buttons 1 to 8
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,  // Input
    0xC0,                                // End Collection
};

}  // namespace hid_descriptors

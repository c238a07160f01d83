// The device family's USB vendor id, a build setting (CMake cache variable OSTRELAN_DEVICE_VENDOR_ID).
#pragma once

#include <cstdint>

#ifndef OSTRELAN_DEVICE_VENDOR_ID
#error "OSTRELAN_DEVICE_VENDOR_ID comes from the build; link against ostrelan_platform"
#endif

constexpr std::uint16_t DeviceVendorId = OSTRELAN_DEVICE_VENDOR_ID;

# The firmware public key is a build setting: a key file (LibTomCrypt's DER form of an ECC public
# key on SECP160R1) or the same bytes as hex. The default is the development key, which only
# verifies containers signed in this repository (placeholders and test images).
set(OSTRELAN_FIRMWARE_PUBLIC_KEY "${CMAKE_CURRENT_LIST_DIR}/dev-key/development-only-firmware-public.der"
    CACHE STRING "Firmware public key: a file in LibTomCrypt's ECC DER form, or its bytes as hex")

# Compiles the key into target as g_FirmwarePublicKey.
function(ostrelan_add_firmware_public_key target)
  set(key "${OSTRELAN_FIRMWARE_PUBLIC_KEY}")
  if(EXISTS "${key}" AND NOT IS_DIRECTORY "${key}")
    file(READ "${key}" hex HEX)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${key}")
  elseif(key MATCHES "^([0-9a-fA-F][0-9a-fA-F])+$")
    string(TOLOWER "${key}" hex)
  else()
    message(FATAL_ERROR "OSTRELAN_FIRMWARE_PUBLIC_KEY names no file and is no hex string: '${key}'")
  endif()
  if(hex STREQUAL "")
    message(FATAL_ERROR "OSTRELAN_FIRMWARE_PUBLIC_KEY is empty: '${key}'")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/generated/FirmwarePublicKey.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT
"// Generated from OSTRELAN_FIRMWARE_PUBLIC_KEY; do not edit.
#include \"device/firmware/FirmwareContainer.h\"

namespace
{
constexpr uint8_t kBuildFirmwarePublicKey[] = {@bytes@};
}

constinit std::span<const uint8_t> g_FirmwarePublicKey{kBuildFirmwarePublicKey};
" @ONLY)
  target_sources(${target} PRIVATE "${source}")
endfunction()

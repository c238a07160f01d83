# The firmware public key is a build setting: a key file (LibTomCrypt's DER form of an ECC public
# key on SECP160R1) or the same bytes as hex. The default is the development key, which only
# verifies containers signed in this repository (placeholders and test images).
set(OSTRELAN_DEVELOPMENT_FIRMWARE_PUBLIC_KEY "${CMAKE_CURRENT_LIST_DIR}/dev-key/development-only-firmware-public.der")
set(OSTRELAN_FIRMWARE_PUBLIC_KEY "${OSTRELAN_DEVELOPMENT_FIRMWARE_PUBLIC_KEY}"
    CACHE STRING "Firmware public key: a file in LibTomCrypt's ECC DER form, or its bytes as hex")
option(OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY
       "Let a build that embeds firmware images verify them with the development key (test builds only)" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/FirmwareKeyCheck.cmake)

# The configured key as lower-case hex; fails the configuration when it is neither a key file nor hex.
function(ostrelan_firmware_public_key_hex out_var)
  set(key "${OSTRELAN_FIRMWARE_PUBLIC_KEY}")
  if(NOT EXISTS "${key}" AND NOT key MATCHES "^([0-9a-fA-F][0-9a-fA-F])+$")
    message(FATAL_ERROR "OSTRELAN_FIRMWARE_PUBLIC_KEY names no file and is no hex string: '${key}'")
  endif()
  if(EXISTS "${key}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${key}")
  endif()
  ostrelan_firmware_key_hex("${key}" hex)
  if(hex STREQUAL "")
    message(FATAL_ERROR "OSTRELAN_FIRMWARE_PUBLIC_KEY is empty: '${key}'")
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# Compiles the key into target as g_FirmwarePublicKey.
function(ostrelan_add_firmware_public_key target)
  ostrelan_firmware_public_key_hex(hex)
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

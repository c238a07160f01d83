# The firmware public key that the build compiles in (OSTRELAN_FIRMWARE_PUBLIC_KEY, FirmwareSettings.cmake). Configure
# reads the setting with the program's own key import, so what it compares and compiles in is the one key the program
# will use, whichever way the setting wrote it.
include(${CMAKE_CURRENT_LIST_DIR}/FirmwareSettings.cmake)

# The ostrelan-firmware-key program, built while configuring since the key must be known before anything is built;
# built again only when one of its files or the compiler changes.
function(ostrelan_firmware_key_reader out_var)
  set(root "${CMAKE_SOURCE_DIR}")
  set(sources
    ${root}/tools/firmware-image/FirmwareKeyReader.cpp
    ${root}/tools/firmware-image/FirmwareKeySetting.cpp
    ${root}/tools/firmware-image/ToolFiles.cpp
    ${root}/device/firmware/EccPublicKey.cpp
    ${root}/device/firmware/Crypto.cpp)
  set(headers
    ${root}/tools/firmware-image/FirmwareKeySetting.h
    ${root}/tools/firmware-image/ToolFiles.h
    ${root}/device/firmware/EccPublicKey.h
    ${root}/device/firmware/Crypto.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} ${headers})
  set(stamp "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_FLAGS}")
  foreach(file ${sources} ${headers})
    file(SHA256 "${file}" hash)
    string(APPEND stamp " ${hash}")
  endforeach()

  set(folder "${CMAKE_BINARY_DIR}/firmware-key-reader")
  set(reader "${folder}/ostrelan-firmware-key")
  if(NOT EXISTS "${reader}" OR NOT stamp STREQUAL "${OSTRELAN_FIRMWARE_KEY_READER_STAMP}")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TOMCRYPT REQUIRED IMPORTED_TARGET libtomcrypt libtommath)
    try_compile(built "${folder}/build" SOURCES ${sources}
                CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${root}"
                LINK_LIBRARIES PkgConfig::TOMCRYPT
                CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
                OUTPUT_VARIABLE log
                COPY_FILE "${reader}" COPY_FILE_ERROR copy_error)
    if(NOT built OR copy_error)
      message(FATAL_ERROR "The firmware key reader could not be built: ${copy_error}\n${log}")
    endif()
    set(OSTRELAN_FIRMWARE_KEY_READER_STAMP "${stamp}" CACHE INTERNAL "What the firmware key reader was built from")
  endif()
  set(${out_var} "${reader}" PARENT_SCOPE)
endfunction()

# The configured key as the lower-case hex of its DER form, for a build that embeds the images in firmware_dir ("" for
# none): exactly one key, and never the development key with images unless OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY is
# set.
function(ostrelan_configured_firmware_key firmware_dir out_var)
  set(key "${OSTRELAN_FIRMWARE_PUBLIC_KEY}")
  if(EXISTS "${key}" AND NOT IS_DIRECTORY "${key}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${key}")
  endif()
  ostrelan_firmware_key_reader(reader)
  ostrelan_firmware_key_for_images("${reader}" "${key}" "${firmware_dir}" "${OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY}"
                                   hex)
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# Compiles the key into target as g_FirmwarePublicKey.
function(ostrelan_add_firmware_public_key target)
  ostrelan_configured_firmware_key("" hex)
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

# What configure accepts as the firmware public key, and whether a build may embed the maker's firmware images with it.
# No cache entries and no compiling here: the reader is the ostrelan-firmware-key program, which FirmwarePublicKey.cmake
# builds while configuring, so a small project can run these checks as the build does.
set(OSTRELAN_DEVELOPMENT_FIRMWARE_PUBLIC_KEY "${CMAKE_CURRENT_LIST_DIR}/dev-key/development-only-firmware-public.der")

# The key that setting (a key file, or the key's bytes as hex) names, as the lower-case hex of its DER form, read with
# the program's own key import. Fails the configuration with the reason unless the setting is exactly one firmware
# public key.
function(ostrelan_read_firmware_key reader setting out_var)
  execute_process(COMMAND "${reader}" "${setting}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE hex ERROR_VARIABLE reason
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT hex MATCHES "^([0-9a-f][0-9a-f])+$")
    message(FATAL_ERROR
      "OSTRELAN_FIRMWARE_PUBLIC_KEY is not exactly one firmware public key: ${reason} (setting: '${setting}'). "
      "Give a file holding the key in LibTomCrypt's DER form and nothing else, or the same bytes as hex.")
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# The key that setting names, for a build that embeds the images in firmware_dir ("" for none). Images from the maker
# verified with the development key would be refused on every real container, and any container signed with the
# development key (whose private half is public) would be accepted: a build that embeds images must be given the
# maker's key, unless allow_development_key is set (tests that embed images of their own). The keys are compared as
# read, so one key is one text however the setting wrote it.
function(ostrelan_firmware_key_for_images reader setting firmware_dir allow_development_key out_var)
  ostrelan_read_firmware_key("${reader}" "${setting}" hex)
  if(NOT firmware_dir STREQUAL "" AND NOT allow_development_key)
    ostrelan_read_firmware_key("${reader}" "${OSTRELAN_DEVELOPMENT_FIRMWARE_PUBLIC_KEY}" development_hex)
    if(hex STREQUAL development_hex)
      message(FATAL_ERROR
        "OSTRELAN_FIRMWARE_DIR supplies firmware images, but OSTRELAN_FIRMWARE_PUBLIC_KEY is the development key. "
        "Set OSTRELAN_FIRMWARE_PUBLIC_KEY to the maker's firmware public key, or, for a test build only, "
        "set OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY=ON.")
    endif()
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

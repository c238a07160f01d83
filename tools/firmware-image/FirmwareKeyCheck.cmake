# Whether a build may embed the maker's firmware images with the firmware public key it is given.
# No cache entries here, so a script (cmake -P) can call it as the build does.

# The key setting as lower-case hex: a file in LibTomCrypt's DER form, or the same bytes as hex. Empty when key names
# neither.
function(ostrelan_firmware_key_hex key out_var)
  set(hex "")
  if(EXISTS "${key}" AND NOT IS_DIRECTORY "${key}")
    file(READ "${key}" hex HEX)
  elseif(key MATCHES "^([0-9a-fA-F][0-9a-fA-F])+$")
    string(TOLOWER "${key}" hex)
  endif()
  set(${out_var} "${hex}" PARENT_SCOPE)
endfunction()

# Images from the maker verified with the development key would be refused on every real container, and any
# container signed with the development key (whose private half is public) would be accepted: a build that embeds
# images must be given the maker's key, unless allow_development_key is set (tests that embed images of their own).
function(ostrelan_check_firmware_key_for_images key_hex development_key_hex firmware_dir allow_development_key)
  if(firmware_dir STREQUAL "" OR allow_development_key)
    return()
  endif()
  if(key_hex STREQUAL development_key_hex)
    message(FATAL_ERROR
      "OSTRELAN_FIRMWARE_DIR supplies firmware images, but OSTRELAN_FIRMWARE_PUBLIC_KEY is the development key. "
      "Set OSTRELAN_FIRMWARE_PUBLIC_KEY to the maker's firmware public key, or, for a test build only, "
      "set OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY=ON.")
  endif()
endfunction()

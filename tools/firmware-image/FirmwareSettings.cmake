# The firmware build settings as cache entries: the public key that containers must be signed for (a key file, in
# LibTomCrypt's DER form of an ECC public key on SECP160R1, or the same bytes as hex), whether a test build may embed
# images with the development key, and the folder of the maker's images to embed. The default key is the development
# key, which only verifies containers signed in this repository (placeholders and test images).
include(${CMAKE_CURRENT_LIST_DIR}/FirmwareKeyCheck.cmake)
set(OSTRELAN_FIRMWARE_PUBLIC_KEY "${OSTRELAN_DEVELOPMENT_FIRMWARE_PUBLIC_KEY}"
    CACHE STRING "Firmware public key: a file in LibTomCrypt's ECC DER form, or its bytes as hex")
option(OSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY
       "Let a build that embeds firmware images verify them with the development key (test builds only)" OFF)
set(OSTRELAN_FIRMWARE_DIR "" CACHE PATH "Folder holding the maker's firmware images to embed; empty embeds none")

# A relative path in a setting names a file from the folder configure was run in. The build runs configure again by
# itself from the build folder, where the same text names another file or none, so such a path is resolved once and
# kept absolute in the cache. With ONLY_FILE, a value that names no file from there is left as it is: the key setting
# may be hex text instead of a path, as the key reader takes it then.
function(ostrelan_keep_setting_absolute variable)
  cmake_parse_arguments(ARG "ONLY_FILE" "" "" ${ARGN})
  set(value "${${variable}}")
  if(value STREQUAL "" OR IS_ABSOLUTE "${value}")
    return()
  endif()
  # CMake has no variable for the folder it was started in; pwd runs there.
  execute_process(COMMAND pwd OUTPUT_VARIABLE folder RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT IS_ABSOLUTE "${folder}")
    message(FATAL_ERROR "The folder configure runs in is unknown, so ${variable} ('${value}') cannot be resolved.")
  endif()
  cmake_path(ABSOLUTE_PATH value BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
  if(ARG_ONLY_FILE AND (NOT EXISTS "${path}" OR IS_DIRECTORY "${path}"))
    return()
  endif()
  set_property(CACHE ${variable} PROPERTY VALUE "${path}")
endfunction()

# CMake resolves a relative folder itself only when -D gives it without a type; -D...:PATH=images stays relative.
ostrelan_keep_setting_absolute(OSTRELAN_FIRMWARE_PUBLIC_KEY ONLY_FILE)
ostrelan_keep_setting_absolute(OSTRELAN_FIRMWARE_DIR)

# The images among names that OSTRELAN_FIRMWARE_DIR holds, in the order of names; none without the setting. Images
# added to or removed from the folder take effect at the next build: the folder's change runs configure again.
function(ostrelan_supplied_firmware_images names out_var)
  set(folder "${OSTRELAN_FIRMWARE_DIR}")
  set(found "")
  if(folder)
    if(NOT IS_DIRECTORY "${folder}")
      message(FATAL_ERROR "OSTRELAN_FIRMWARE_DIR is not a folder: ${folder}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
    foreach(name IN LISTS names)
      if(EXISTS "${folder}/${name}")
        list(APPEND found "${name}")
      endif()
    endforeach()
    if(NOT found)
      message(WARNING "OSTRELAN_FIRMWARE_DIR holds none of: ${names}")
    endif()
  endif()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

# Relative firmware settings keep their meaning when the build configures again by itself from the build folder: a
# project that takes the settings and the images through the program's own functions is configured from another
# folder, with the key file and the image folder given relative to it; then an image is added and the build runs, which
# configures again only when the program's handling of the folder depends on it. The build folder holds a different
# key under the same name, which must never be read. A key given as hex text stays hex text. A file that is no known
# image is never taken.
# cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DREADER=<the key reader configure built>
#       -DTOOL=<ostrelan-firmware-image> -DGENERATOR=<generator> -DMAKE_PROGRAM=<its program>
#       -P RelativeFirmwareSettingsTest.cmake
cmake_minimum_required(VERSION 3.25)

set(project "${SOURCE_DIR}/tests/firmware/relative-settings")
set(root "${WORK_DIR}/relative-settings")
set(configured_from "${root}/where-configured")
set(build "${root}/build")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${configured_from}/images" "${build}")

function(make_key name out_hex)
  execute_process(COMMAND "${TOOL}" keygen "${root}/${name}-private.der" "${root}/${name}-public.der"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ostrelan-firmware-image keygen failed: ${result}")
  endif()
  file(READ "${root}/${name}-public.der" hex HEX)
  set(${out_hex} "${hex}" PARENT_SCOPE)
endfunction()
make_key(mine mine_hex)
make_key(decoy decoy_hex)
make_key(given-as-hex given_as_hex)
file(COPY_FILE "${root}/mine-public.der" "${configured_from}/mine.pub")
file(COPY_FILE "${root}/decoy-public.der" "${build}/mine.pub")
file(WRITE "${configured_from}/images/bluetooth-helper.bin" "helper image")
file(WRITE "${configured_from}/images/notes.txt" "no image")

function(run what folder)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${folder}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed in ${folder}:\n${output}${errors}")
  endif()
endfunction()

function(configure_from folder)
  run("Configure" "${folder}" ${CMAKE_COMMAND} -S "${project}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DREADER=${READER}" ${ARGN})
endfunction()

# The build runs from its own folder, and configures again first when the image folder has changed.
function(build_again)
  run("Build" "${build}" ${CMAKE_COMMAND} --build "${build}")
endfunction()

function(expect_read step key_hex images)
  file(READ "${build}/settings-read.txt" read)
  set(expected "key ${key_hex}\nimages ${images}\n")
  if(NOT read STREQUAL expected)
    message(SEND_ERROR "${step}: expected\n${expected}but the settings read were\n${read}")
  endif()
endfunction()

function(expect_cached variable value)
  file(STRINGS "${build}/CMakeCache.txt" entry REGEX "^${variable}:")
  if(NOT entry MATCHES "^${variable}:[A-Z]+=(.*)$" OR NOT CMAKE_MATCH_1 STREQUAL value)
    message(SEND_ERROR "${variable} must be cached as '${value}', not: ${entry}")
  endif()
endfunction()

configure_from("${configured_from}" -DOSTRELAN_FIRMWARE_PUBLIC_KEY=mine.pub -DOSTRELAN_FIRMWARE_DIR:PATH=images)
expect_cached(OSTRELAN_FIRMWARE_PUBLIC_KEY "${configured_from}/mine.pub")
expect_cached(OSTRELAN_FIRMWARE_DIR "${configured_from}/images")
expect_read("Configure" "${mine_hex}" "bluetooth-helper.bin")

file(WRITE "${configured_from}/images/bluetooth-module.bin" "module image")
build_again()
expect_read("Build after an image was added" "${mine_hex}" "bluetooth-helper.bin;bluetooth-module.bin")

# Hex text names no file from either folder.
configure_from("${configured_from}" "-DOSTRELAN_FIRMWARE_PUBLIC_KEY=${given_as_hex}")
expect_cached(OSTRELAN_FIRMWARE_PUBLIC_KEY "${given_as_hex}")
file(REMOVE "${configured_from}/images/bluetooth-helper.bin")
build_again()
expect_read("Build with the key as hex after an image was removed" "${given_as_hex}" "bluetooth-module.bin")

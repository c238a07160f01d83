# Configuration with supplied firmware images and the development key fails with a clear message unless allowed.
# cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P FirmwareKeyCheckTest.cmake
# With -DKEY, -DDIR and -DALLOW set it runs one check instead (the cases below start it so).
if(DEFINED KEY)
  include("${SOURCE_DIR}/tools/firmware-image/FirmwareKeyCheck.cmake")
  ostrelan_firmware_key_hex("${KEY}" key_hex)
  ostrelan_firmware_key_hex("${SOURCE_DIR}/tools/firmware-image/dev-key/development-only-firmware-public.der" dev_hex)
  ostrelan_check_firmware_key_for_images("${key_hex}" "${dev_hex}" "${DIR}" "${ALLOW}")
  return()
endif()

set(dev_key "${SOURCE_DIR}/tools/firmware-image/dev-key/development-only-firmware-public.der")
file(READ "${dev_key}" dev_hex HEX)
set(images "${WORK_DIR}/firmware-key-check-images")
file(MAKE_DIRECTORY "${images}")
set(failures 0)

# name, key, images folder, opt-in, whether configuration must fail
function(check_case name key dir allow must_fail)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DKEY=${key} -DDIR=${dir} -DALLOW=${allow}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result ERROR_VARIABLE errors)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " message_text "${errors}")
  set(ok TRUE)
  if(must_fail)
    if(result EQUAL 0 OR NOT message_text MATCHES
       "OSTRELAN_FIRMWARE_DIR supplies firmware images, but OSTRELAN_FIRMWARE_PUBLIC_KEY is the development key")
      set(ok FALSE)
    endif()
  elseif(NOT result EQUAL 0)
    set(ok FALSE)
  endif()
  if(NOT ok)
    message(SEND_ERROR "${name}: result ${result} (must fail: ${must_fail})\n${errors}")
  endif()
endfunction()

check_case(DevelopmentKeyFileWithImages "${dev_key}" "${images}" OFF TRUE)
check_case(DevelopmentKeyAsHexWithImages "${dev_hex}" "${images}" OFF TRUE)
check_case(DevelopmentKeyWithImagesAllowedForTests "${dev_key}" "${images}" ON FALSE)
check_case(DevelopmentKeyWithoutImages "${dev_key}" "" OFF FALSE)
check_case(AnotherKeyWithImages "3053a0" "${images}" OFF FALSE)

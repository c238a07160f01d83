# Configures a project that reads OSTRELAN_FIRMWARE_PUBLIC_KEY as the program's configure does, once per case: the
# setting must be exactly one key, and with supplied images the development key is refused however it is written,
# unless the build allows it.
# cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DREADER=<the key reader configure built>
#       -DTOOL=<ostrelan-firmware-image> -DGENERATOR=<generator> -DMAKE_PROGRAM=<its program>
#       -P FirmwareKeySettingTest.cmake
cmake_minimum_required(VERSION 3.25)

set(project "${SOURCE_DIR}/tests/firmware/key-setting")
set(build "${WORK_DIR}/key-setting-build")
set(keys "${WORK_DIR}/key-setting-keys")
file(REMOVE_RECURSE "${build}" "${keys}")
file(MAKE_DIRECTORY "${keys}/images")
set(images "${keys}/images")

set(dev_key "${SOURCE_DIR}/tools/firmware-image/dev-key/development-only-firmware-public.der")
file(READ "${dev_key}" dev_hex HEX)
string(TOUPPER "${dev_hex}" dev_upper_hex)
file(COPY_FILE "${dev_key}" "${keys}/copy-of-the-development-key.der")
file(COPY_FILE "${dev_key}" "${keys}/development-key-with-newline.der")
file(APPEND "${keys}/development-key-with-newline.der" "\n")

# The maker's key: any key pair but the development one.
execute_process(COMMAND "${TOOL}" keygen "${keys}/maker-private.der" "${keys}/maker-public.der"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ostrelan-firmware-image keygen failed: ${result}")
endif()
file(READ "${keys}/maker-public.der" maker_hex HEX)

set(refused_development "OSTRELAN_FIRMWARE_DIR supplies firmware images, but OSTRELAN_FIRMWARE_PUBLIC_KEY is the development key")
set(not_one_key "OSTRELAN_FIRMWARE_PUBLIC_KEY is not exactly one firmware public key: ")

# name, setting, images folder ("" for none), opt-in, and the outcome: "accept <hex>" or "refuse <text of the message>"
function(check_case name setting dir allow outcome)
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${build}" -G "${GENERATOR}"
                          "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DREADER=${READER}"
                          "-DOSTRELAN_FIRMWARE_PUBLIC_KEY=${setting}" "-DOSTRELAN_FIRMWARE_DIR=${dir}"
                          "-DOSTRELAN_ALLOW_DEVELOPMENT_FIRMWARE_KEY=${allow}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  # CMake wraps long messages.
  string(REGEX REPLACE "[ \n]+" " " said "${output} ${errors}")
  if(outcome MATCHES "^accept (.*)$")
    set(expected "Firmware public key: ${CMAKE_MATCH_1} ")
    string(FIND "${said}" "${expected}" at)
    if(NOT result EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: configure must pass and read the key as ${CMAKE_MATCH_1}\n${output}${errors}")
    endif()
  elseif(outcome MATCHES "^refuse (.*)$")
    string(FIND "${said}" "${CMAKE_MATCH_1}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: configure must fail saying '${CMAKE_MATCH_1}'\n${output}${errors}")
    endif()
  endif()
endfunction()

# The development key in one form, without and with the opt-in. A form with bytes after the key names no key at all
# and is refused either way, saying so.
function(check_development_key name setting)
  if(ARGC GREATER 2)
    check_case(DevelopmentKey${name} "${setting}" "${images}" OFF "refuse ${not_one_key}${ARGV2}")
    check_case(DevelopmentKey${name}Allowed "${setting}" "${images}" ON "refuse ${not_one_key}${ARGV2}")
  else()
    check_case(DevelopmentKey${name} "${setting}" "${images}" OFF "refuse ${refused_development}")
    check_case(DevelopmentKey${name}Allowed "${setting}" "${images}" ON "accept ${dev_hex}")
  endif()
endfunction()

check_development_key(File "${dev_key}")
check_development_key(FileWithTrailingNewline "${keys}/development-key-with-newline.der" "1 byte follows the key")
check_development_key(Hex "${dev_hex}")
check_development_key(HexWith00Appended "${dev_hex}00" "1 byte follows the key")
check_development_key(UpperCaseHex "${dev_upper_hex}")
check_development_key(CopyOfTheFile "${keys}/copy-of-the-development-key.der")
check_development_key(HexWithWhitespaceAround " \t${dev_hex}\n ")

check_case(DevelopmentKeyWithoutImages "${dev_key}" "" OFF "accept ${dev_hex}")
check_case(MakerKeyFile "${keys}/maker-public.der" "${images}" OFF "accept ${maker_hex}")
check_case(MakerKeyHex "${maker_hex}" "${images}" OFF "accept ${maker_hex}")
check_case(MakerKeyHexWith00Appended "${maker_hex}00" "${images}" OFF "refuse ${not_one_key}1 byte follows the key")
check_case(MakerPrivateKey "${keys}/maker-private.der" "${images}" OFF
           "refuse ${not_one_key}it is a private key; the public key belongs here")
check_case(HexWithABlankInside "3053 ${maker_hex}" "${images}" OFF
           "refuse ${not_one_key}it names no file and is no hex text")
check_case(NeitherFileNorHex "${keys}/missing.der" "" OFF "refuse ${not_one_key}it names no file and is no hex text")
check_case(HexOfNoKey "3053a0" "" OFF "refuse ${not_one_key}it is no ECC public key in LibTomCrypt's DER form")

# Writes a C++ source holding one firmware image as a byte array.
# cmake -DINPUT=<image> -DOUTPUT=<source> -DSYMBOL=<name> -DMARKER=<placeholder text> -P EmbedFirmwareImage.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()

# Placeholders are for tests and the emulator; a real device must never receive one.
string(HEX "${MARKER}" marker_hex)
string(FIND "${hex}" "${marker_hex}" marker_at)
if(NOT marker_at EQUAL -1)
  message(FATAL_ERROR "${INPUT} is a placeholder image, not the maker's firmware; it is not embedded")
endif()

math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "extern const uint8_t ${SYMBOL}[] = {${bytes}};\n"
  "extern const std::size_t ${SYMBOL}_size = ${size};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

// The SHA-256 that an MCUboot image (the Pelvoro 4 firmware) carries in its TLV area.
#pragma once

#include <istream>

// Reads the image's SHA-256 entry into g_ImageHash, which is left unchanged on every failure:
// a wrong header or TLV magic, or a SHA-256 entry that is not 32 bytes, throws a copy of
// g_InternalError; an image that ends early or has no SHA-256 entry throws
// FirmwareFileInvalidError(), so that an image is never offered under another image's hash.
void ReadImageHash(std::istream& stream);

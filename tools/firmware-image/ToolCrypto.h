// LibTomCrypt as the image tools use it: prepared once per process, plus the two digests they need.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// LibTomMath as math provider, sprng, sha1 and sha256 registered; safe to call repeatedly.
void PrepareToolCrypto();

// The slot of the registered sprng generator.
int ToolPrng();

std::array<uint8_t, 20> Sha1Of(std::span<const uint8_t> bytes);
std::array<uint8_t, 32> Sha256Of(std::span<const uint8_t> bytes);

// Throws std::runtime_error with the library's text when result is not CRYPT_OK.
void CheckToolCrypt(int result, const char* what);

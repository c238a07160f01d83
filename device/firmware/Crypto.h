// The cryptographic library's set-up and the shared internal-error object.
#pragma once

#include <stdexcept>

struct ltc_hash_descriptor;

// Internal failures throw a copy of this ("An internal error occurred.").
extern const std::runtime_error g_InternalError;

inline constexpr const char* RandomGeneratorErrorText = "The random number generator could not be started.";

// LibTomCrypt's registered SHA-1 and SHA-256; null until InitCryptography has run.
extern const ltc_hash_descriptor* g_Sha1Descriptor;
extern const ltc_hash_descriptor* g_Sha256Descriptor;

// Installs LibTomMath as LibTomCrypt's math provider and registers sprng, sha1 and sha256.
// Safe to call more than once; a failed registration throws (see Crypto.cpp).
void InitCryptography();

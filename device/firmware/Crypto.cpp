#include "device/firmware/Crypto.h"

// Debian's LibTomCrypt is built without TomsFastMath; LibTomMath is the same family's provider.
#define LTM_DESC
#include <tomcrypt.h>

#include <mutex>

const std::runtime_error g_InternalError("An internal error occurred.");

const ltc_hash_descriptor* g_Sha1Descriptor = nullptr;
const ltc_hash_descriptor* g_Sha256Descriptor = nullptr;

void InitCryptography()
{
    // Tests and the application may both call this; the library's tables are not thread-safe.
    static std::mutex mutex;
    std::lock_guard lock(mutex);

    ltc_mp = ltm_desc;

    // Registering an already registered descriptor returns its existing slot.
    const int prng = register_prng(&sprng_desc);
    prng_state state;
    if (prng < 0 || prng_descriptor[prng].start(&state) != CRYPT_OK)
        throw std::runtime_error(RandomGeneratorErrorText);

    const int sha1 = register_hash(&sha1_desc);
    if (sha1 < 0)
        throw g_InternalError;
    g_Sha1Descriptor = &hash_descriptor[sha1];

    const int sha256 = register_hash(&sha256_desc);
    if (sha256 < 0)
        throw g_InternalError;
    g_Sha256Descriptor = &hash_descriptor[sha256];
}

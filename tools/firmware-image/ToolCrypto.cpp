/*
 * Wraps LibTomCrypt for the image tools: a one-time setup selects LibTomMath as math provider and
 * registers sprng, SHA-1 and SHA-256, and each digest call runs that setup first. Digest drives a
 * descriptor's init, process and done steps, and CheckToolCrypt turns any status other than
 * CRYPT_OK into an exception.
 */
#include "tools/firmware-image/ToolCrypto.h"

#define LTM_DESC
#include <tomcrypt.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace
{

template <std::size_t Size>
std::array<uint8_t, Size> Digest(const ltc_hash_descriptor& descriptor, std::span<const uint8_t> bytes)
{
    PrepareToolCrypto();
    hash_state state;
    CheckToolCrypt(descriptor.init(&state), "hash init");
    // Empty input skips process, so the digest covers zero bytes.
    if (!bytes.empty())
        CheckToolCrypt(descriptor.process(&state, bytes.data(), static_cast<unsigned long>(bytes.size())), "hash");
    std::array<uint8_t, Size> digest;
    CheckToolCrypt(descriptor.done(&state, digest.data()), "hash done");
    return digest;
}

}  // namespace

void PrepareToolCrypto()
{
    static std::once_flag once;
    // If registration throws, call_once leaves the flag unset and the next call retries the setup.
    std::call_once(once, [] {
        ltc_mp = ltm_desc;
        if (register_prng(&sprng_desc) < 0 || register_hash(&sha1_desc) < 0 || register_hash(&sha256_desc) < 0)
            throw std::runtime_error("LibTomCrypt: cannot register sprng, sha1 and sha256");
    });
}

int ToolPrng()
{
    PrepareToolCrypto();
    return find_prng("sprng");
}

std::array<uint8_t, 20> Sha1Of(std::span<const uint8_t> bytes)
{
    return Digest<20>(sha1_desc, bytes);
}

std::array<uint8_t, 32> Sha256Of(std::span<const uint8_t> bytes)
{
    return Digest<32>(sha256_desc, bytes);
}

void CheckToolCrypt(int result, const char* what)
{
    if (result != CRYPT_OK)
        throw std::runtime_error(std::string("LibTomCrypt ") + what + ": " + error_to_string(result));
}

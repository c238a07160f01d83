/*
 * Finds a container's expected magic from its file extension, then runs the program's own
 * container reader over the file with the given public key swapped into the global that reader
 * uses. Any failure becomes one error that names the file.
 */
#include "tools/firmware-image/ContainerVerification.h"

#include "device/firmware/Crypto.h"
#include "device/firmware/FirmwareContainer.h"

#include <fstream>
#include <stdexcept>
#include <vector>

std::string ContainerMagicOf(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    if (extension == ".pvfw")
        return "PVFW";
    if (extension == ".ztfw")
        return "ZTFW";
    return {};
}

void VerifyContainerFile(const std::filesystem::path& file, std::span<const uint8_t> publicKey)
{
    const std::string magic = ContainerMagicOf(file);
    if (magic.empty())
        throw std::runtime_error(file.string() + " is not named as a firmware container (.pvfw or .ztfw)");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot open " + file.string());

    // The program's own check, with the key of this build in place of whatever it holds.
    InitCryptography();
    // The previous key is put back on both the failing and the succeeding path, so later code in
    // the same process sees the key it had before.
    const std::span<const uint8_t> saved = g_FirmwarePublicKey;
    g_FirmwarePublicKey = publicKey;
    try
    {
        std::vector<uint8_t> trailer;
        ReadFirmwareContainer(stream, magic, trailer);
    }
    catch (const std::exception& error)
    {
        g_FirmwarePublicKey = saved;
        throw std::runtime_error(file.string() + " does not verify with the configured firmware public key: " +
                                 error.what());
    }
    g_FirmwarePublicKey = saved;
}

// ostrelan-firmware-image: makes firmware signing keys and the placeholder firmware images.
#include "tools/firmware-image/ContainerVerification.h"
#include "tools/firmware-image/FirmwareKeySetting.h"
#include "tools/firmware-image/FirmwareSigningKey.h"
#include "tools/firmware-image/PlaceholderImages.h"
#include "tools/firmware-image/ToolFiles.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The size of a SECP160R1 public key whose coordinates need no sign byte in DER.
constexpr std::size_t kPreferredPublicKeySize = 53;
// Caps how many generated keys MakeKeyPair discards for having a public key of other than 53 bytes
// before giving up.
constexpr int kMaxKeyAttempts = 1000;

constexpr const char* kUsage =
    "usage: ostrelan-firmware-image keygen PRIVATE_KEY_FILE PUBLIC_KEY_FILE\n"
    "       ostrelan-firmware-image placeholders PRIVATE_KEY_FILE OUTPUT_FOLDER\n"
    "       ostrelan-firmware-image verify PUBLIC_KEY_FILE_OR_HEX CONTAINER...\n";

void MakeKeyPair(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath)
{
    // Keys are generated until one's public key is exactly kPreferredPublicKeySize bytes; nothing
    // is written for discarded keys.
    for (int attempt = 0; attempt < kMaxKeyAttempts; ++attempt)
    {
        const FirmwareSigningKey key = FirmwareSigningKey::Generate();
        const std::vector<uint8_t> publicKey = key.PublicKey();
        if (publicKey.size() != kPreferredPublicKeySize)
            continue;
        // The private key file is written before the public one, so a failed public write can
        // leave only the private file.
        WriteFileBytes(privatePath, key.PrivateKey());
        WriteFileBytes(publicPath, publicKey);
        return;
    }
    // Reached only after all 1000 attempts produced a public key of another size.
    throw std::runtime_error("no key pair of the preferred size was found");
}

void MakePlaceholders(const std::filesystem::path& privatePath, const std::filesystem::path& folder)
{
    const FirmwareSigningKey key = FirmwareSigningKey::FromPrivateKey(ReadFileBytes(privatePath));
    // Creates the output folder and any missing parents; an existing folder is accepted.
    std::filesystem::create_directories(folder);
    for (const PlaceholderImage& image : BuildPlaceholderImages(key))
    {
        // Each image is written, then reported with its byte count; a failed write throws and
        // stops the loop, leaving earlier images on disk.
        WriteFileBytes(folder / image.Name, image.Bytes);
        std::cout << (folder / image.Name).string() << " (" << image.Bytes.size() << " bytes)\n";
    }
}

// Every container must verify with the key; all are checked, each failure is told.
int VerifyContainers(const std::string& keySetting, const std::vector<std::string>& files)
{
    std::vector<uint8_t> key;
    try
    {
        key = FirmwarePublicKeyFromSetting(keySetting);
    }
    catch (const std::exception& error)
    {
        // Key parsing failures are rethrown with context, so main reports them and exits 1 before
        // any container is checked.
        throw std::runtime_error("the public key is not exactly one firmware public key: " + std::string(error.what()));
    }
    int failed = 0;
    for (const std::string& file : files)
    {
        try
        {
            VerifyContainerFile(file, key);
        }
        catch (const std::exception& error)
        {
            std::cerr << "ostrelan-firmware-image: " << error.what() << '\n';
            ++failed;
        }
    }
    // Exit status 1 if any container failed, however many did.
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // Arguments after the program name; args[0] is the subcommand.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try
    {
        if (args.size() == 3 && args[0] == "keygen")
            MakeKeyPair(args[1], args[2]);
        else if (args.size() == 3 && args[0] == "placeholders")
            MakePlaceholders(args[1], args[2]);
        else if (args.size() >= 3 && args[0] == "verify")
            return VerifyContainers(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        else
        {
            // A wrong argument count or unknown subcommand prints usage and exits 2, distinct from
            // the 1 used for runtime errors.
            std::cerr << kUsage;
            return 2;
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "ostrelan-firmware-image: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

// ostrelan-firmware-image: makes firmware signing keys and the placeholder firmware images.
#include "tools/firmware-image/ContainerVerification.h"
#include "tools/firmware-image/FirmwareSigningKey.h"
#include "tools/firmware-image/PlaceholderImages.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// The size of a SECP160R1 public key whose coordinates need no sign byte in DER.
constexpr std::size_t kPreferredPublicKeySize = 53;
constexpr int kMaxKeyAttempts = 1000;

constexpr const char* kUsage =
    "usage: ostrelan-firmware-image keygen PRIVATE_KEY_FILE PUBLIC_KEY_FILE\n"
    "       ostrelan-firmware-image placeholders PRIVATE_KEY_FILE OUTPUT_FOLDER\n"
    "       ostrelan-firmware-image verify PUBLIC_KEY_HEX CONTAINER...\n";

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void MakeKeyPair(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath)
{
    for (int attempt = 0; attempt < kMaxKeyAttempts; ++attempt)
    {
        const FirmwareSigningKey key = FirmwareSigningKey::Generate();
        const std::vector<uint8_t> publicKey = key.PublicKey();
        if (publicKey.size() != kPreferredPublicKeySize)
            continue;
        WriteFile(privatePath, key.PrivateKey());
        WriteFile(publicPath, publicKey);
        return;
    }
    throw std::runtime_error("no key pair of the preferred size was found");
}

void MakePlaceholders(const std::filesystem::path& privatePath, const std::filesystem::path& folder)
{
    const FirmwareSigningKey key = FirmwareSigningKey::FromPrivateKey(ReadFile(privatePath));
    std::filesystem::create_directories(folder);
    for (const PlaceholderImage& image : BuildPlaceholderImages(key))
    {
        WriteFile(folder / image.Name, image.Bytes);
        std::cout << (folder / image.Name).string() << " (" << image.Bytes.size() << " bytes)\n";
    }
}

// Every container must verify with the key; all are checked, each failure is told.
int VerifyContainers(const std::string& keyHex, const std::vector<std::string>& files)
{
    std::vector<uint8_t> key;
    for (std::size_t at = 0; at + 1 < keyHex.size(); at += 2)
        key.push_back(static_cast<uint8_t>(std::stoi(keyHex.substr(at, 2), nullptr, 16)));
    if (key.empty() || keyHex.size() % 2 != 0)
        throw std::runtime_error("the public key is no hex string");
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
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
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

// Checks that a firmware container file verifies with a given public key, as the program would check it before
// sending it to a device. The build runs it on every container it embeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// The magic a container file must carry, by its name: ".pvfw" gives "PVFW", ".ztfw" gives "ZTFW", anything else "".
std::string ContainerMagicOf(const std::filesystem::path& file);

// Throws std::runtime_error naming the file and why, unless the file is a container with the expected magic whose
// signature verifies with publicKey (LibTomCrypt's DER form).
void VerifyContainerFile(const std::filesystem::path& file, std::span<const uint8_t> publicKey);

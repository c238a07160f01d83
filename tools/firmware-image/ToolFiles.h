// Whole binary files in and out, for the image tools; failures throw std::runtime_error naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

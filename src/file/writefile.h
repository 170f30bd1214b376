// Opening a file for writing or reading by its path on every platform (std::fopen takes
// a narrow string, which on Windows is not how paths are held).
#pragma once

#include <cstdio>
#include <filesystem>

// std::fopen(path, "wb"): a new empty file, or null with errno set.
std::FILE* OpenFileForWriting(const std::filesystem::path& path);

// std::fopen(path, "rb"), or null with errno set.
std::FILE* OpenFileForReading(const std::filesystem::path& path);

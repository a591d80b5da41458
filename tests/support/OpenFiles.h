// Whether this process holds a file open: how the tests see that the input file was released.
#pragma once

#include <filesystem>

bool IsOpenByThisProcess(const std::filesystem::path& file);

// A file with given contents that lasts as long as the object.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace xolner::test {

class Scratch_File {
public:
    explicit Scratch_File(const std::string& contents) { std::ofstream(name, std::ios::binary) << contents; }
    Scratch_File(const Scratch_File&) = delete;
    Scratch_File& operator=(const Scratch_File&) = delete;
    ~Scratch_File() { std::filesystem::remove(name); }

    const std::string name =
        (std::filesystem::temp_directory_path() / ("xolner-" + std::to_string(std::random_device()()))).string();
};

}  // namespace xolner::test

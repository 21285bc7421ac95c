#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace QuandorTest {

// The private folder of this test process; HOME and QUANDOR_HOME point into it.
const std::filesystem::path& processRoot();

// A fresh folder inside the process root, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Runs a command given as an argument list (no shell) and returns its standard output;
// exitStatus receives the exit status, or -1 when the program could not be started.
std::string runProgram(const std::vector<std::string>& argv, int* exitStatus = nullptr,
                       const std::string& standardInput = std::string());

} // namespace QuandorTest

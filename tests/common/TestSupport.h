#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// While it lives, a locale whose decimal point is ',' (as a user's German or French settings
// give) is the process's numeric locale. It is built with localedef into a private folder;
// ok() is false when that could not be done.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    bool ok() const { return m_ok; }

private:
    TempDir m_dir;
    bool m_ok = false;
};

// Caps the address space of the calling process (a death-test child) at its present size plus
// headroomMiB, so that a reader trusting a damaged length fails to allocate instead of quietly
// succeeding on a large machine.
void limitAddressSpace(uint64_t headroomMiB);

// Whether an allocation beyond that limit throws std::bad_alloc. A sanitizer's allocator ends the
// process instead, so tests of what a failed allocation leaves behind skip in a sanitizer build.
// How many times a per-case time limit is stretched in a sanitizer build, which runs the same
// work several times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFailedAllocationThrows = false;
inline constexpr unsigned kSanitizerSlowdown = 10;
#else
inline constexpr bool kFailedAllocationThrows = true;
inline constexpr unsigned kSanitizerSlowdown = 1;
#endif

// Runs a command given as an argument list (no shell) and returns its standard output;
// exitStatus receives the exit status, or -1 when the program could not be started.
std::string runProgram(const std::vector<std::string>& argv, int* exitStatus = nullptr,
                       const std::string& standardInput = std::string());

// Checks condition again and again until it holds or bound has passed; true when it held. Waits
// for another process or thread to reach a state, never stands in for one by sleeping.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds bound = std::chrono::seconds(20));

} // namespace QuandorTest

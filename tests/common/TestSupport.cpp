/*
 * Gives tests folders of their own, a bounded wait, an address-space cap, a comma-decimal locale
 * and a way to run programs. The root passed to setProcessRoot has to come first, since each
 * TempDir builds its path under it. CommaLocale stands on the other parts: it holds a TempDir and
 * fills it by running localedef through runProgram.
 */
#include "TestSupport.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace QuandorTest {

namespace {
std::filesystem::path g_root;
std::atomic<int> g_counter{0};
} // namespace

void setProcessRoot(const std::filesystem::path& root) { g_root = root; }

const std::filesystem::path& processRoot() { return g_root; }

TempDir::TempDir()
{
    // create_directory gives false without an error when the folder already exists, so a taken
    // tmp0 leads on to tmp1; a real error throws.
    for (;;) {
        m_path = g_root / ("tmp" + std::to_string(g_counter.fetch_add(1)));
        std::error_code ec;
        if (std::filesystem::create_directory(m_path, ec))
            break;
        if (ec)
            throw std::runtime_error("cannot create " + m_path.string() + ": " + ec.message());
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_path.empty() && m_path.string().rfind(g_root.string(), 0) == 0)
        std::filesystem::remove_all(m_path, ec);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        // One last check after the deadline counts a state reached during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void limitAddressSpace(uint64_t headroomMiB)
{
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The first field of statm is the total size in pages: 25600 pages of 4096 bytes are 100 MiB,
    // so a headroom of 64 gives a limit of 164 MiB.
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (headroomMiB << 20);
    rlimit r{};
    r.rlim_cur = limit;
    r.rlim_max = limit;
    setrlimit(RLIMIT_AS, &r);
}

CommaLocale::CommaLocale()
{
    {
        // The inner block closes the stream, so the source is fully written before localedef reads
        // it.
        std::ofstream source(m_dir / "comma.src");
        source << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
                  "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    }
    runProgram({"localedef", "--quiet", "-c", "-i", (m_dir / "comma.src").string(), "-f", "ANSI_X3.4-1968",
                (m_dir / "commalocale").string()});
    setenv("LOCPATH", m_dir.str().c_str(), 1);
    if (std::setlocale(LC_NUMERIC, "commalocale")) {
        // A successful setlocale is not enough for ok(): 1.5 has to print as "1,5".
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        m_ok = std::string(probe) == "1,5";
    }
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

std::string runProgram(const std::vector<std::string>& argv, int* exitStatus,
                       const std::string& standardInput)
{
    if (exitStatus)
        *exitStatus = -1;
    if (argv.empty())
        return {};

    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // Without these closes the child would hold the write end of its own input and never see it
    // end.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop below would never reach end of
    // file.
    close(out[1]);
    close(in[0]);
    if (rc != 0) {
        close(out[0]);
        close(in[1]);
        return {};
    }

    // Small inputs only: the child reads them before writing much.
    size_t written = 0;
    while (written < standardInput.size()) {
        const ssize_t n = write(in[1], standardInput.data() + written, standardInput.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    close(in[1]);

    std::string result;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        result.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);

    int status = 0;
    // Waiting only after the output is drained keeps the child from blocking on a full pipe.
    waitpid(pid, &status, 0);
    if (exitStatus)
        *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace QuandorTest

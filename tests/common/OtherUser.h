#pragma once

// A step run as another user of the machine, as a shared data root meets one: a forked child
// that enters a folder, drops to the user and group 65534 (nobody) and runs the step. The folder
// is entered before the drop, so that the folders above it need not be open to that user; the
// step works with paths relative to it (or, under PassableAbove, with whole paths). Only root can
// drop to another user.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QuandorTest {

constexpr uid_t OtherUserId = 65534;

// Why steps cannot run as another user here; "" when they can.
inline std::string otherUserUnavailable()
{
    return ::geteuid() == 0 ? std::string() : std::string("needs root to run a step as another user (uid 65534)");
}

// The step's result (0-124) as the child's exit status; 125 when the child could not become the
// other user, -1 when it did not end normally.
inline int asOtherUser(const std::filesystem::path& folder, const std::function<int()>& step)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(OtherUserId) != 0
            || ::setuid(OtherUserId) != 0 || ::geteuid() != OtherUserId)
            std::_Exit(125);
        std::_Exit(step());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// While it lives, the folders above folder let every user pass through them (not list them), as
// the path to a shared data root does: the other user's steps then reach the root by its whole
// path too, as the library reaches the records folder above a folder it is given.
class PassableAbove {
public:
    explicit PassableAbove(const std::filesystem::path& folder)
    {
        for (std::filesystem::path at = std::filesystem::absolute(folder).parent_path(); at.has_relative_path();
             at = at.parent_path()) {
            struct stat st {};
            if (::stat(at.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && ::chmod(at.c_str(), st.st_mode | S_IXOTH) == 0)
                m_opened.emplace_back(at, st.st_mode & 07777);
        }
    }
    ~PassableAbove()
    {
        for (const auto& [at, mode] : m_opened)
            ::chmod(at.c_str(), mode);
    }
    PassableAbove(const PassableAbove&) = delete;
    PassableAbove& operator=(const PassableAbove&) = delete;

private:
    std::vector<std::pair<std::filesystem::path, mode_t>> m_opened;
};

} // namespace QuandorTest

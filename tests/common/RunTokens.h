#pragma once

// What tests of run leftovers share: the token of a run of this machine whose process has ended,
// and the hidden temporary names ".<file>.tmp<token>_<n>" below a folder.

#include "Shared/Base/QuandorFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

// This process's token with the id of a child that has exited: a run of this machine, boot and
// process-id space that no longer runs.
inline std::string deadRunToken()
{
    std::fflush(nullptr);
    const pid_t gone = fork();
    if (gone == 0)
        std::_Exit(0);
    waitpid(gone, nullptr, 0);
    const std::string own = Velmora::QuandorFileSystem::run_token();
    return std::to_string(gone) + own.substr(own.find('_'));
}

// Hidden temporary names anywhere below the folder (files and staging folders; links not
// followed), relative to it.
inline std::vector<std::string> hiddenTemporaries(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (!Velmora::QuandorFileSystem::temporary_token(e.path().filename().string()).empty())
            found.push_back(std::filesystem::relative(e.path(), folder).string());
    return found;
}

} // namespace QuandorTest

#pragma once

// A model save run in a child process that kills itself with SIGKILL at a chosen point, as the
// out-of-memory killer or a power cut would end a job: right after the k-th step of the model's
// save set (its own test hook), right after the k-th flush of a file or folder that the file
// layer replaces (a point every save passes, set or not), or right after the k-th file that a
// replacement renames into place (between the files of one replacement). The test walks k up
// from 1 until the save ends without being killed, and reads what each kill left.

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "SteppedChild.h"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include <unistd.h>

namespace QuandorTest {

enum class SaveKillAt { SetStep, FileFlush, FileRename };

inline const char* saveKillAtName(SaveKillAt at)
{
    return at == SaveKillAt::SetStep     ? "after a step of the save set"
           : at == SaveKillAt::FileFlush ? "after a file or folder flush"
                                         : "after a file renamed into place";
}

// Runs save in a child killed right after point k; whether the child was killed there (false:
// the save ended before reaching it).
inline bool saveKilledAt(SaveKillAt at, long k, const std::function<void()>& save)
{
    SteppedChild child([&](const SteppedChild::Side&) {
        if (at == SaveKillAt::SetStep) {
            ::setenv(Velmora::ModelSaveSet::KillVariable, std::to_string(k).c_str(), 1);
        } else if (at == SaveKillAt::FileRename) {
            auto renames = std::make_shared<long>(0);
            Velmora::QuandorFileSystem::singleton().m_replaceRenamed = [renames, k](const std::string&) {
                if (++*renames == k)
                    ::kill(::getpid(), SIGKILL);
            };
        } else {
            auto flushes = std::make_shared<long>(0);
            Velmora::QuandorFileSystem::singleton().m_replaceFlush = [flushes, k](auto, int32_t fd) {
                const int result = ::fsync(fd);
                if (++*flushes == k)
                    ::kill(::getpid(), SIGKILL);
                return result;
            };
        }
        save();
        return 0;
    });
    return child.wait() == 128 + SIGKILL;
}

} // namespace QuandorTest

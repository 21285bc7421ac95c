#pragma once

// Every folder lock call fails with one error (a disk without locks, a lock call that fails)
// while the object lives; the real call comes back with its end.

#include "Shared/Base/FolderLock.h"

#include <cerrno>
#include <string>

namespace QuandorTest {

class FailingLockCall {
public:
    explicit FailingLockCall(int error = ENOLCK)
    {
        s_error = error;
        Velmora::FolderLock::s_lockCall = fail;
    }
    ~FailingLockCall() { Velmora::FolderLock::s_lockCall = nullptr; }
    FailingLockCall(const FailingLockCall&) = delete;
    FailingLockCall& operator=(const FailingLockCall&) = delete;

private:
    static int fail(const std::string&, bool)
    {
        errno = s_error;
        return -1;
    }
    static inline int s_error = ENOLCK;
};

} // namespace QuandorTest

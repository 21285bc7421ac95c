#pragma once

// Makes each streamed save of the file layer fail once it has written a given number of bytes
// (saves shorter than that go through), for as long as the object lives: a save interrupted
// there must leave the old file and nothing else.

#include "Shared/Base/QuandorFileSystem.h"

#include <cstdint>

namespace QuandorTest {

struct FailingSave {
    explicit FailingSave(uint64_t at)
    {
        Velmora::QuandorFileSystem::singleton().m_streamedWriteCheck = [this, at](uint64_t written) {
            ++m_blocks;
            const bool fails = written >= at;
            m_failed = m_failed || fails;
            m_failures += fails ? 1 : 0;
            return !fails;
        };
    }
    ~FailingSave() { Velmora::QuandorFileSystem::singleton().m_streamedWriteCheck = nullptr; }
    FailingSave(const FailingSave&) = delete;
    FailingSave& operator=(const FailingSave&) = delete;

    bool m_failed = false;
    int m_failures = 0; // saves that failed
    int m_blocks = 0;   // blocks written, the failing ones included
};

} // namespace QuandorTest

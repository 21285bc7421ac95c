#pragma once

// Makes the file layer's streamed saves fail once they have written a given number of bytes, for
// as long as the object lives: a save interrupted there must leave the old file and nothing else.

#include "Shared/Base/QuandorFileSystem.h"

#include <cstdint>

namespace QuandorTest {

struct FailingSave {
    explicit FailingSave(uint64_t at)
    {
        Velmora::QuandorFileSystem::singleton().m_streamedWriteCheck = [this, at](uint64_t written) {
            ++m_blocks;
            m_failed = m_failed || written >= at;
            return !m_failed;
        };
    }
    ~FailingSave() { Velmora::QuandorFileSystem::singleton().m_streamedWriteCheck = nullptr; }
    FailingSave(const FailingSave&) = delete;
    FailingSave& operator=(const FailingSave&) = delete;

    bool m_failed = false;
    int m_blocks = 0; // blocks written before and at the failure
};

} // namespace QuandorTest

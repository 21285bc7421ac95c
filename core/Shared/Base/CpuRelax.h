#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#else
#include <thread>
#endif

namespace Velmora {

// One step of a spinning wait: a pause that lets the other hardware thread of the core run and
// keeps the spinning loop from flooding the memory system.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace Velmora

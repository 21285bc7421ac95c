#pragma once

// Counts the allocations a thread makes between allocationCountStart() and allocationCountStop():
// the global operator new is replaced for the whole program, and only the counting thread's
// calls are tallied. Include this header in exactly one source file of a program (a benchmark
// program, or one test file of a test executable), since it defines the replacement operators.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace QuandorTest {

struct AllocationCount {
    int64_t count = 0;   // calls of operator new
    int64_t large = 0;   // of them above 1 KB
    size_t largest = 0;  // the largest size asked for
};

namespace detail {
inline thread_local bool countingOn = false;
inline thread_local AllocationCount counted;

inline void* allocate(std::size_t size)
{
    if (countingOn) {
        ++counted.count;
        if (size > 1024)
            ++counted.large;
        if (size > counted.largest)
            counted.largest = size;
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace detail

inline void allocationCountStart()
{
    detail::counted = AllocationCount{};
    detail::countingOn = true;
}

inline AllocationCount allocationCountStop()
{
    detail::countingOn = false;
    return detail::counted;
}

} // namespace QuandorTest

// Aligned forms are left to the library: the code measured asks for no over-aligned storage.
void* operator new(std::size_t size)
{
    return QuandorTest::detail::allocate(size);
}
void* operator new[](std::size_t size)
{
    return QuandorTest::detail::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return QuandorTest::detail::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return QuandorTest::detail::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

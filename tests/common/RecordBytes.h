#pragma once

// Record bytes written by hand, field by field, for the byte-level checks of the record layouts:
// values in the machine's (little-endian) order, as records store them.

#include "Shared/Base/Buffer.h"

#include "Capture.h" // Bytes

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QuandorTest {

// The value's bytes.
template <class V> Bytes le(V value)
{
    Bytes bytes(sizeof(V));
    std::memcpy(bytes.data(), &value, sizeof(V));
    return bytes;
}

inline void append(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

inline Bytes concat(Bytes a, const Bytes& b)
{
    append(a, b);
    return a;
}

// Appends the value's bytes.
template <class V> void put(Bytes& to, V value)
{
    append(to, le(value));
}

// Appends a string as records store it: its magic, its length, its characters.
inline void str(Bytes& to, const std::string& s)
{
    put<int32_t>(to, 837449);
    put<int32_t>(to, static_cast<int32_t>(s.size()));
    to.insert(to.end(), s.begin(), s.end());
}

// The object's record as its serialize writes it.
template <class T> Bytes recordOf(T& object)
{
    auto buffer = Velmora::Buffer::instance(16);
    object.serialize(buffer);
    return written(buffer);
}

// Overwrites one int32 of a written record in place.
inline void poke(Velmora::Buffer& buffer, uint64_t position, int32_t value)
{
    std::memcpy(buffer.m_array + position, &value, 4);
}

} // namespace QuandorTest

#pragma once

// Files in the layout of the outside firm's compressed seismic reader, made by the tests that read
// them: a 100-byte header, then per trace a float and windows of one big-endian scale and 8-bit
// samples.

#include "RecordBytes.h"

#include <cstdint>
#include <cstring>

namespace QuandorTest {

inline void putBig32(Bytes& to, uint32_t bits)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<unsigned char>(bits >> shift));
}

template <class V> void putOrdered(Bytes& to, V value, bool big)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    if (big)
        putBig32(to, bits);
    else
        put<uint32_t>(to, bits);
}

// The sample byte of window w, sample k of trace t: distinct per trace so blocks can be told apart.
inline int8_t sampleByte(int64_t t, int w, int k)
{
    return static_cast<int8_t>((t * 7 + w * 8 + k) % 256 - 128);
}

// A file of the given traces, 8 samples per window and 4 windows, every window scaled by scale.
inline Bytes brenlowFile(int64_t traces, bool bigHeader, float scale = 125.0f, int32_t version = 1000,
                         int32_t windows = 4)
{
    Bytes file;
    putOrdered<int32_t>(file, 420024, bigHeader);
    putOrdered<int32_t>(file, version, bigHeader);
    putOrdered<float>(file, 2.0f, bigHeader);
    putOrdered<int32_t>(file, 8, bigHeader);
    putOrdered<int32_t>(file, windows, bigHeader);
    file.resize(100, 0);
    file.reserve(100 + static_cast<size_t>(traces) * 52);
    for (int64_t t = 0; t < traces; ++t) {
        put<float>(file, 99.0f); // not read
        for (int w = 0; w < 4; ++w) {
            putOrdered<float>(file, scale, true); // always big-endian
            for (int k = 0; k < 8; ++k)
                file.push_back(static_cast<unsigned char>(sampleByte(t, w, k)));
        }
    }
    return file;
}


} // namespace QuandorTest

#pragma once

// Small SEG-Y files made byte by byte for the reader tests, independent of the library's codecs.

#include "FileContents.h"

#include "Seismic/SegyDictionary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// One SEG-Y file: layout words of the binary header, trace headers and samples.
struct SegyFixture {
    bool bigEndian = true;
    int format = 1;
    int samplesWord = 4;      // samples per trace as written (unsigned 16-bit)
    int intervalWord = 4000;  // microseconds as written (unsigned 16-bit)
    int extendedHeaders = 0;  // written at binary-header bytes 3505-3506
    int traces = 3;
    // Sample k of trace t; the default gives distinct, exactly representable values.
    std::function<double(int t, int k)> sample = [](int t, int k) { return (t * 37 + k * 5 - 20) * 0.125; };
    // Extra trace-header words: called per trace with a writer of 32- and 16-bit words (1-based bytes).
    std::function<void(int t, std::vector<unsigned char>& header)> header;
    std::vector<unsigned char> trailing; // bytes after the last trace

    // Revision-2 layout words; each is written only when set.
    int revisionMajor = -1;          // byte 3501 (and 0 in 3502)
    bool byteOrderWord = false;      // 0x01020304 at 3297-3300, in the file's byte order
    uint32_t extendedSamples = 0;    // 3269-3272; when set, the traces hold this many samples
    double extendedInterval = 0.0;   // 3273-3280, IEEE double
    int traceExtensions = 0;         // 3507-3510; each trace then carries that many 240-byte extensions
    int perTraceExtensions = -1;     // bytes 157-158 of extension 1 of every trace; -1: traceExtensions
    uint64_t firstTraceOffset = 0;   // 3521-3528; zeros from the textual records up to it
    int trailerRecords = 0;          // 3529-3532; that many 3200-byte records after the traces
    // Extended textual records written in EBCDIC in place of extendedHeaders blank ones (the count
    // word still holds extendedHeaders, so -1 can be written).
    std::vector<std::string> textRecords;

    int samples() const { return extendedSamples ? static_cast<int>(extendedSamples) : samplesWord; }
    int bytesPerSample() const { return format == 3 ? 2 : (format == 8 ? 1 : 4); }
    int64_t headerBytes() const { return 240 * (1 + int64_t(traceExtensions)); }
    int64_t bytesPerTrace() const { return headerBytes() + int64_t(samples()) * bytesPerSample(); }
    int64_t textRecordCount() const
    {
        return textRecords.empty() ? std::max<int64_t>(extendedHeaders, 0) : int64_t(textRecords.size());
    }
    int64_t firstTrace() const
    {
        return firstTraceOffset ? int64_t(firstTraceOffset) : 3600 + 3200 * textRecordCount();
    }

    // EBCDIC of letters, digits, blanks and the punctuation of textual stanzas.
    static unsigned char ebcdic(char c)
    {
        if (c >= 'A' && c <= 'I') return static_cast<unsigned char>(0xC1 + (c - 'A'));
        if (c >= 'J' && c <= 'R') return static_cast<unsigned char>(0xD1 + (c - 'J'));
        if (c >= 'S' && c <= 'Z') return static_cast<unsigned char>(0xE2 + (c - 'S'));
        if (c >= 'a' && c <= 'i') return static_cast<unsigned char>(0x81 + (c - 'a'));
        if (c >= 'j' && c <= 'r') return static_cast<unsigned char>(0x91 + (c - 'j'));
        if (c >= 's' && c <= 'z') return static_cast<unsigned char>(0xA2 + (c - 's'));
        if (c >= '0' && c <= '9') return static_cast<unsigned char>(0xF0 + (c - '0'));
        switch (c) {
        case '(': return 0x4D;
        case ')': return 0x5D;
        case ':': return 0x7A;
        default: return 0x40;
        }
    }

    void put(std::vector<unsigned char>& out, size_t at, uint64_t value, int width) const
    {
        for (int i = 0; i < width; ++i) {
            const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
            out[at + static_cast<size_t>(i)] = static_cast<unsigned char>((value >> shift) & 0xFF);
        }
    }
    void put32(std::vector<unsigned char>& out, size_t at, int32_t v) const { put(out, at, uint32_t(v), 4); }
    void put16(std::vector<unsigned char>& out, size_t at, int32_t v) const { put(out, at, uint16_t(v), 2); }

    // IBM single precision, fraction truncated.
    static uint32_t ibm(double v)
    {
        if (v == 0.0)
            return 0;
        uint32_t sign = v < 0 ? 0x80000000u : 0;
        double a = std::fabs(v);
        int e = 64;
        while (a >= 1.0) {
            a /= 16.0;
            ++e;
        }
        while (a < 1.0 / 16.0) {
            a *= 16.0;
            --e;
        }
        const auto fraction = static_cast<uint32_t>(a * 16777216.0);
        return sign | (uint32_t(e) << 24) | fraction;
    }

    void putSample(std::vector<unsigned char>& out, size_t at, double v) const
    {
        switch (format) {
        case 1: put(out, at, ibm(v), 4); break;
        case 2: put(out, at, uint32_t(int32_t(std::lround(v * 1000))), 4); break;
        case 3: put(out, at, uint16_t(int16_t(std::lround(v * 100))), 2); break;
        case 5: {
            const float f = static_cast<float>(v);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put(out, at, bits, 4);
            break;
        }
        case 8: out[at] = static_cast<unsigned char>(int8_t(std::lround(v))); break;
        default: put(out, at, 0x3F800000u, bytesPerSample()); break;
        }
    }

    std::vector<unsigned char> fileHeaders() const
    {
        const int64_t textEnd = 3600 + 3200 * textRecordCount();
        std::vector<unsigned char> out(static_cast<size_t>(std::max(textEnd, firstTrace())), 0x40); // EBCDIC spaces
        std::fill(out.begin() + 3200, out.begin() + 3600, 0);
        std::fill(out.begin() + textEnd, out.end(), 0);
        const char* line = "C 1 CLIENT TEST";
        for (size_t i = 0; line[i]; ++i)
            out[i] = ebcdic(line[i]);
        for (size_t r = 0; r < textRecords.size(); ++r)
            for (size_t i = 0; i < textRecords[r].size() && i < 3200; ++i)
                out[3600 + 3200 * r + i] = ebcdic(textRecords[r][i]);
        put32(out, 3200, 17);       // job
        put32(out, 3204, 2);        // line
        put16(out, 3200 + 12, 24);  // traces per ensemble
        put16(out, 3200 + 16, intervalWord);
        put16(out, 3200 + 20, samplesWord);
        put16(out, 3200 + 24, format);
        put16(out, 3200 + 28, 1);
        put16(out, 3200 + 54, 1);
        put16(out, 3200 + 304, extendedHeaders);
        if (revisionMajor >= 0)
            out[3500] = static_cast<unsigned char>(revisionMajor);
        if (byteOrderWord)
            put32(out, 3200 + 96, 0x01020304);
        if (extendedSamples)
            put32(out, 3200 + 68, static_cast<int32_t>(extendedSamples));
        if (extendedInterval != 0.0) {
            uint64_t bits;
            std::memcpy(&bits, &extendedInterval, 8);
            put(out, 3200 + 72, bits, 8);
        }
        if (traceExtensions)
            put32(out, 3200 + 306, traceExtensions);
        if (firstTraceOffset)
            put(out, 3200 + 320, firstTraceOffset, 8);
        if (trailerRecords)
            put32(out, 3200 + 328, trailerRecords);
        return out;
    }

    std::vector<unsigned char> traceBytes(int t) const
    {
        std::vector<unsigned char> out(static_cast<size_t>(bytesPerTrace()), 0);
        put32(out, 0, t + 1);                      // trace sequence number in line
        put16(out, 114, samplesWord);              // samples in this trace
        put16(out, 116, intervalWord);
        if (header)
            header(t, out);
        // Extensions: named in their last eight bytes; the first holds the per-trace count.
        for (int x = 1; x <= traceExtensions; ++x) {
            const size_t at = 240 * static_cast<size_t>(x);
            char name[16];
            std::snprintf(name, sizeof name, "SEG%05d", x % 100000);
            std::memcpy(&out[at + 232], name, 8);
            // Header-like words that a reader taking them for samples or headers would show.
            put32(out, at + 0, 0x7F7FFFFF);
            put32(out, at + 8, -1);
            if (x == 1)
                put16(out, at + 156, perTraceExtensions >= 0 ? perTraceExtensions : traceExtensions);
        }
        const auto data = static_cast<size_t>(headerBytes());
        for (int k = 0; k < samples(); ++k)
            putSample(out, data + static_cast<size_t>(k * bytesPerSample()), sample(t, k));
        return out;
    }

    std::vector<unsigned char> bytes() const
    {
        std::vector<unsigned char> out = fileHeaders();
        for (int t = 0; t < traces; ++t) {
            const auto tr = traceBytes(t);
            out.insert(out.end(), tr.begin(), tr.end());
        }
        for (int r = 0; r < trailerRecords; ++r)
            out.insert(out.end(), 3200, static_cast<unsigned char>(0x40 + r));
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }

    void write(const std::string& path) const
    {
        writeBytes(path, bytes());
    }
};


// The default (prestack) header map.
inline std::shared_ptr<Velmora::SegyDictionary> defaultMap()
{
    auto map = Velmora::SegyDictionary::instance();
    map->addPrestack();
    return map;
}

// Traces whose shot and station words (packed line × 1000 + point, as the default map reads them at
// bytes 181 and 185) come from the given functions; the shot and station X words (bytes 73 and 81)
// hold 100 × the number plus the given offset.
inline SegyFixture stationFile(int traces, int samples, std::function<int(int)> shot,
                               std::function<int(int)> station, int shotXOffset, int stationXOffset)
{
    SegyFixture f;
    f.samplesWord = samples;
    f.traces = traces;
    f.header = [=, big = f.bigEndian](int t, std::vector<unsigned char>& h) {
        SegyFixture w;
        w.bigEndian = big;
        w.put32(h, 180, 1000 + shot(t));
        w.put32(h, 184, 2000 + station(t));
        w.put32(h, 72, 100 * shot(t) + shotXOffset);
        w.put32(h, 80, 100 * station(t) + stationXOffset);
    };
    return f;
}

} // namespace QuandorTest

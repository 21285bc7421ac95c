#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One peak that the horizon picker found on a stack trace. Record (36 bytes, little-endian):
// magic, version, sample index, time, peak position, peak amplitude, dip correlation, reserved.
// A record that is cut short or carries a wrong magic or version is reported once and leaves
// m_readOk false; the reader never reads past the buffer's end.
class Image_Pick {
public:
    Image_Pick() = default;
    explicit Image_Pick(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 65430011;
    static constexpr int32_t Version = 1000;
    static constexpr uint64_t RecordBytes = 36;

    int32_t m_sampleIndex = 0;
    float m_peakPosition = 0; // samples, refined by a parabola
    float m_peakAmplitude = 0;
    float m_dipCorrelation = 0;
    float m_time = 0;         // peak position × interval + the sections' first-sample value
    int64_t m_reserved = 0;   // carried through; nothing gives it a value
    bool m_readOk = false;
};

} // namespace Velmora

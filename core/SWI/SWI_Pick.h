#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One picked point of a dispersion curve: mode (0 fundamental), frequency in hertz and phase
// velocity; the two sums serve spatial interpolation and are never stored.
class SWI_Pick {
public:
    SWI_Pick() = default;
    SWI_Pick(int32_t mode, double frequency, double velocity) : m_mode(mode), m_frequency(frequency), m_velocity(velocity) {}
    // Reads a pick record at the cursor. A wrong magic or version is reported and the pick keeps
    // its defaults; the record's fields are passed over, so that a list read goes on aligned.
    explicit SWI_Pick(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    static constexpr int32_t Magic = 655643;
    static constexpr int32_t Version = 1000;
    // Magic, version, mode, frequency, velocity.
    static constexpr uint64_t RecordBytes = 28;

    int32_t m_mode = 0;
    double m_frequency = 10.0;
    double m_velocity = 1000.0;
    double m_weightSum = 1e-20;
    double m_weightedSum = 0;
};

// Mode ascending, then frequency ascending (a NaN frequency last).
bool swi_pick_sort_function(const std::shared_ptr<SWI_Pick>& a, const std::shared_ptr<SWI_Pick>& b);

} // namespace Velmora

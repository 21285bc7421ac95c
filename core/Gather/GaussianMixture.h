#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One candidate first-break arrival of a probabilistic pick: a normal density around the
// mean, scaled by a relative weight.
class GaussianMixture {
public:
    GaussianMixture(float mean, float sigma, float weight, float fourth);
    // Reads one component record at the cursor. A record of another version is reported and
    // gives a component of weight 0, which adds nothing to any probability.
    explicit GaussianMixture(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Recomputes the derived factors from the sigma; a sigma that is not above 0 gives factors
    // of 0 rather than infinities.
    void compute_fac();

    // Whether the component can take part in a probability: a positive, finite sigma.
    bool usable() const;

    static constexpr int32_t Version = 1000;
    // Bytes of one component record.
    static constexpr uint64_t RecordBytes = 16;

    float m_mean = 0;
    float m_sigma = 1;
    float m_weight = 0;
    float m_fourth = 0; // carried between lists in memory, never stored
    float m_exponentFactor = 0; // 0.5 / sigma^2
    float m_normalisation = 0; // 1 / (sigma * sqrt(2 pi))
};

} // namespace Velmora

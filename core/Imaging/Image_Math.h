#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;

// The accumulator that turns depth picks of one image location into velocity-update statistics:
// one sample per trace (angle in radians, pick depth, weight, slowness, path length), then a
// predicted depth from all pairs of samples at least 20 apart, the mean pick, a weighted ratio
// of picks to predicted depths, and mean weights. Callers reset m_count and m_pairCount to reuse it.
class Image_Math {
public:
    Image_Math();

    void add(double angle, double pick, double weight, double slowness, double value);
    // False with fewer than 40 samples (nothing changes) or when the ratio or the mean squared
    // weight is not finite.
    bool compute();
    void print(const std::string& label);

    int32_t m_count = 0;
    std::shared_ptr<Array_Double_1D> m_angle;
    std::shared_ptr<Array_Double_1D> m_pick;
    std::shared_ptr<Array_Double_1D> m_weight;
    std::shared_ptr<Array_Double_1D> m_slowness;
    std::shared_ptr<Array_Double_1D> m_value;
    double m_slownessMean = 0;
    double m_weightMean = 0;
    double m_predictedDepth = 0;
    double m_pickMean = 0;
    double m_depthDifference = 0;
    double m_ratio = 0;
    double m_weightSquaredMean = 0;
    int32_t m_pairCount = 0;

    static constexpr uint64_t InitialLength = 5555;
    static constexpr int32_t MinimumSamples = 40;
    static constexpr int32_t PairGap = 20;
};

} // namespace Velmora

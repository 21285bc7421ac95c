#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Double_1D;

// One picked dispersion curve of one mode, resampled on a regular frequency grid that reaches
// D beyond both ends of the picked band, with a misfit weight per sample. The lookup of the
// misfit leaves its answer in Matched, MatchedVelocity and MatchedWeight.
class SWI_Inversion_Pick_Data {
public:
    explicit SWI_Inversion_Pick_Data(int32_t mode) : Mode(mode) {}

    // Builds the samples; a curve of fewer than 2 picks stays unprepared.
    void prep(double step, double extension, double edgeWeight);
    // 0 without picks, else 1: one pick gives its velocity, two the line through them, more the
    // least-squares parabola through the (up to five) picks around the nearest one.
    int32_t compute_velocity_from_picks(double frequency, double& velocity, double& weight);
    // The sample holding the frequency (truncated toward zero), into Matched….
    void lookup(double frequency);

    int32_t Mode = 0;
    std::vector<double> Frequencies;
    std::vector<double> Velocities;
    bool Prepared = false;
    double FirstFrequency = 0;
    double LastFrequency = 0;
    double SampleStep = 0;
    int32_t SampleCount = 0;
    std::shared_ptr<Array_Double_1D> SampleVelocity;
    std::shared_ptr<Array_Double_1D> SampleWeight;
    bool Matched = false;
    double MatchedVelocity = 0;
    double MatchedWeight = 0;
};

} // namespace Velmora

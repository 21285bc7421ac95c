#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Double_1D;

// One picked dispersion curve of one mode, resampled on a regular frequency grid over the picked
// band (from the first pick to the last, both included), with a misfit weight per sample that
// grows toward the band's ends. The lookup of the misfit leaves its answer in Matched,
// MatchedVelocity and MatchedWeight, and matches only frequencies inside the band.
class SWI_Inversion_Pick_Data {
public:
    explicit SWI_Inversion_Pick_Data(int32_t mode) : Mode(mode) {}

    // Builds the samples at the given step; the edge weights fall off over the extension (Hz,
    // at least three steps). A curve of fewer than 2 picks stays unprepared.
    void prep(double step, double extension, double edgeWeight);
    // 0 without picks, else 1: one pick gives its velocity, two the line through them, more the
    // least-squares parabola through the (up to five) picks around the nearest one.
    int32_t compute_velocity_from_picks(double frequency, double& velocity, double& weight);
    // The sample holding the frequency (truncated toward zero), into Matched…; a frequency
    // outside the picked band matches nothing.
    void lookup(double frequency);

    int32_t Mode = 0;
    std::vector<double> Frequencies;
    std::vector<double> Velocities;
    bool Prepared = false;
    double FirstFrequency = 0;
    double LastFrequency = 0;
    double SampleStep = 0;
    int32_t SampleCount = 0;
    // The last picked frequency: the band's upper end, which may lie between two samples.
    double LastPick = 0;
    std::shared_ptr<Array_Double_1D> SampleVelocity;
    std::shared_ptr<Array_Double_1D> SampleWeight;
    bool Matched = false;
    double MatchedVelocity = 0;
    double MatchedWeight = 0;
};

} // namespace Velmora

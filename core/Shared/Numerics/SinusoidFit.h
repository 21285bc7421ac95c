#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;

// What the single-sinusoid estimators (DominantFrequency, DominantFrequency_V2) share: their
// work arrays, the demeaned input, the test sinusoid and its two scores against the input.

// A work array of exactly n samples (a new float array would hold at least 10).
std::shared_ptr<Array_Float_1D> sinusoid_workArray(int64_t n);

// Copies the trace's first n samples into input and input less its mean into demeaned; returns
// the mean.
float sinusoid_demean(const Array_Float_1D& trace, int64_t n, Array_Float_1D& input, Array_Float_1D& demeaned);

// sine[i] = amplitude · cos(i · frequency + phase) over the whole array.
void sinusoid_fill(Array_Float_1D& sine, float amplitude, double frequency, double phase);

// Sum and mean of |sine − demeaned| over the samples both hold.
void sinusoid_error(const Array_Float_1D& sine, const Array_Float_1D& demeaned, double& sum, double& average);

// Normalised cross-correlation of the two over the samples both hold; 0 when either is zero.
double sinusoid_crossCorrelation(const Array_Float_1D& sine, const Array_Float_1D& demeaned);

} // namespace Velmora

#pragma once

// What the imaging jobs share: ending a job as failed with its reason, before anything is written.

#include <cstdint>
#include <string>

namespace Velmora {

class Job_Base;

// Prints the reason after the job's label and ends the job as failed with the reason as comment.
void imageJob_refuse(Job_Base& job, const std::string& label, const std::string& reason);

// Linear interpolation of the first n samples at a position, as the array reader does it over a
// trace of exactly n samples: a position at or before the first sample gives the first, at or
// beyond the last gives the last; inside only strictly between them.
float imageJob_sampleAt(const float* samples, int32_t n, double position, bool& inside);

} // namespace Velmora

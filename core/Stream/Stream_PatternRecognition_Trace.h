#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class LinearArrayInterpolator1D;
class Stream_PatternRecognition_Connections;
class Trace;

// Names of the analysis arrays of a pattern-recognition trace record.
namespace PR_Strings {
inline constexpr const char* WorkArray = "WorkArray";
inline constexpr const char* InputArray = "InputArray";
inline constexpr const char* PathLength = "PathLength";
inline constexpr const char* Weight = "Weight";
inline constexpr const char* SlopeAtMinError = "SlopeAtMinError";
inline constexpr const char* MinError = "MinError";
inline constexpr const char* CorrSumSignal = "CorrSumSignal";
inline constexpr const char* CorrSumWeight = "CorrSumWeight";
} // namespace PR_Strings

// The working record of one trace position of the pattern recognition: the trace resampled
// into the analysis window and the named arrays the passes compute. Arrays are rebuilt only
// when the analysis sample count changes, so they are reused from gather to gather.
class Stream_PatternRecognition_Trace {
public:
    Stream_PatternRecognition_Trace();
    ~Stream_PatternRecognition_Trace();

    // Resamples the trace at tmin + k·dt (k < N) into "WorkArray" (tapered over 25 samples at
    // each end when asked) and copies it into "InputArray".
    void prepInput(const std::shared_ptr<Trace>& trace, int32_t sampleCount, bool taper, double sampleInterval,
                   double windowStart);
    // Slope means, errors and energies of slopeCount x sample count.
    void prepSlopeArrays(int32_t slopeCount);
    // Normalised correlation of this work array around i0 with the other's around j0 over
    // offsets -L .. L; 0 for a negative L.
    float CrossCorrelation(int32_t i0, const std::shared_ptr<Stream_PatternRecognition_Trace>& other, int32_t j0,
                           int32_t halfLength);
    void findExtrema();
    float averageAbsoluteValue();
    // The named array read back at the trace's own sample times; 0 outside the window.
    void prepOutputTrace(const std::shared_ptr<Trace>& trace, const std::string& name);
    // The named array, created with the record's sample count (all zero) when absent.
    std::shared_ptr<Array_Float_1D> array_float(const std::string& name);

    double m_sampleInterval = 0;
    double m_windowStart = 0;
    int32_t m_sampleCount = 10;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays;
    std::map<int32_t, std::shared_ptr<Stream_PatternRecognition_Connections>> m_troughMap;
    std::map<int32_t, std::shared_ptr<Stream_PatternRecognition_Connections>> m_peakMap;
    std::vector<std::shared_ptr<Stream_PatternRecognition_Connections>> m_troughs;
    std::vector<std::shared_ptr<Stream_PatternRecognition_Connections>> m_peaks;
    float m_averageAbsoluteValue = 0;
    std::shared_ptr<Array_I32_1D> m_pathLengths;
    std::shared_ptr<Array_Bool_1D> m_peakFlags;
    std::shared_ptr<Array_Bool_1D> m_troughFlags;
    std::shared_ptr<LinearArrayInterpolator1D> m_interpolator;
    std::shared_ptr<Array_Float_2D> m_slopeMeans;
    std::shared_ptr<Array_Float_2D> m_slopeErrors;
    std::shared_ptr<Array_Float_2D> m_slopeEnergies;
    // The "WorkArray" as the slope stacks found it.
    std::shared_ptr<Array_Float_1D> m_workArray;
};

} // namespace Velmora

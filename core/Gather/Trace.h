#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Array_Float_1D;
class ArrayInterpolator1D;
class Bounds;
class Buffer;
class GaussianMixtureList;

// One seismic trace: float samples on a regular time axis (ms), header values by dictionary
// slot, named flags and extra arrays, and the working state that picking, sorting, table
// exchange and the gather display share. No lock: one thread changes a trace at a time.
class Trace {
public:
    Trace(int32_t sampleCount, int32_t headerSlots, float time0, float sampleInterval);
    // Reads one trace record at the cursor. An unreadable record is reported and gives a trace
    // of 10 zero samples, 160 zero header slots, polarity 1 and nothing else.
    explicit Trace(const std::shared_ptr<Buffer>& buffer);
    ~Trace();

    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    static std::shared_ptr<Trace> instance(const std::shared_ptr<Buffer>& buffer);
    // The trace Gather::merge makes of source (its current time zero, its interval, no shift, its
    // samples, headers and picks, everything else as new) with source's sample and header arrays
    // moved in, not copied; null, with source untouched, unless the arrays are held by source
    // alone and a copy of them could not be told from them. source is left without them.
    static std::shared_ptr<Trace> takenForMerge(Trace& source);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    // A copy of the record's fields only; caches, working keys and display state start afresh.
    std::shared_ptr<Trace> clone();

    // Headers. A slot past the header array grows it to slot + 20 values (new ones -9999); a
    // negative slot is reported, reads -999999 and stores nothing.
    double getHeader_Double(int32_t slot);
    int32_t getHeader_Int32(int32_t slot);
    int64_t getHeader_Int64(int32_t slot);
    void putHeader_Double(int32_t slot, double value);
    void putHeader_Int32(int32_t slot, int32_t value);
    void putHeader_Int64(int32_t slot, int64_t value);
    void insertHeader(const std::shared_ptr<Array_Double_1D>& headers);
    // putHeader_Double(slots[k], values[k]) for k = 0 … n−1 in turn, the header array grown at
    // most once, to the length those puts would leave.
    void putHeader_Doubles(const int32_t* slots, const double* values, size_t n);

    // Samples and time axis.
    void insertArray(const std::shared_ptr<Array_Float_1D>& samples);
    void insertArray(unsigned long count, float* values, bool resize);
    float getInitialTime0() const { return m_initialTime0; }
    float getCurrentTime0() const { return m_initialTime0 + m_timeShift; }
    float getMaxTime();
    float shiftTime0(float dt);
    float sampleMax();
    void polarity_set(int32_t polarity);
    std::shared_ptr<Array_Float_1D> array_polarity();

    // Flags and extra arrays.
    void flag_put(const std::string& name, bool value);
    bool flag_get(const std::string& name, bool defaultValue);
    bool extra_exists(const std::string& name);
    std::shared_ptr<Array_Float_1D> extra_get(const std::string& name);
    bool extra_range(const std::shared_ptr<Bounds>& bounds, const std::string& name);
    void applyStretchMute(float limit);

    // Interpolation of the samples.
    void arrayInterpolator_InitLinear();
    void arrayInterpolator_InitCubic();
    void arrayInterpolator_PrepInput();
    std::shared_ptr<ArrayInterpolator1D> arrayInterpolator();

    void calculate_probability_distribution_from_mixture_list(float scale, const std::string& name);

    static constexpr int32_t Magic = 123098;
    static constexpr int32_t MinimumHeaderSlots = 160;
    static constexpr int32_t HeaderGrowth = 20;
    static constexpr double BadSlotValue = -999999.0;

    std::shared_ptr<Array_Float_1D> m_samples;
    std::shared_ptr<Array_Float_1D> m_samplesPolarity;
    std::shared_ptr<Array_Double_1D> m_headers;
    float m_initialTime0 = 0;
    float m_timeShift = 0;
    float m_sampleInterval = 0;
    int32_t m_polarity = 1;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_extras;
    std::map<std::string, bool> m_flags;
    std::shared_ptr<GaussianMixtureList> m_mixtureList;
    std::shared_ptr<ArrayInterpolator1D> m_interpolator;
    int64_t TempTableRow = -9999;
    std::array<int64_t, 2> m_sortKeyInt64 = {0, 0};
    std::array<double, 2> m_sortKeyDouble = {0, 0};
    bool m_displayable = true;
    bool m_hasSignal = false;
    int32_t m_screenX = -999999;
    double m_worldX = -999999;
    bool m_drawn = false;
    bool m_inView = false;
    // Further display values the gather display leaves for the pickers, header bands and
    // frequency panel: amplitude factor, time mapping and the column span of a density cell.
    float m_plotScale = 0;
    double m_plotY0 = 0;
    double m_plotPixelsPerSample = 0;
    double m_plotSamplesPerPixel = 0;
    double m_plotSampleAtRow0 = 0;
    int32_t m_plotLeft = -999999;
    int32_t m_plotRight = -999999;
    bool m_plotInCrossplot = false;

private:
    struct Bare {};
    // Every member at its initial value, no array made.
    explicit Trace(Bare) {}
    void read(const std::shared_ptr<Buffer>& buffer);
    // The state of a trace whose record could not be read.
    void setUnreadable();
    // Makes the slot addressable; false (reported) for a negative slot.
    bool reachSlot(int32_t slot, int32_t line);
};

} // namespace Velmora

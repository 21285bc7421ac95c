#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Buffer;

// Float samples: traces, weight curves, picks. A bad index is reported and the caller goes
// on; the range cache is refreshed only by the operations that mark it stale.
class Array_Float_1D : public Array_1D_Ranged<Array_Float_1D, float, -1e20f, 1e20f> {
public:
    explicit Array_Float_1D(uint64_t length);
    explicit Array_Float_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Float_1D();

    Array_Float_1D(const Array_Float_1D&) = delete;
    Array_Float_1D& operator=(const Array_Float_1D&) = delete;

    static std::shared_ptr<Array_Float_1D> instance(uint64_t length);
    static std::shared_ptr<Array_Float_1D> instance(const std::shared_ptr<Buffer>& buffer);

    float get(uint64_t index);
    void put(uint64_t index, float value);
    void add(uint64_t index, float value);

    void clear(float value);
    void confirm_length(uint64_t n) { confirmLength(n); }
    void copy_from(const std::shared_ptr<Array_Float_1D>& other);
    void copy_from(const std::shared_ptr<Array_Double_1D>& other);
    void insertArray(uint64_t count, const float* values, bool resize);
    void insertArray(const std::shared_ptr<Array_Float_1D>& other);
    void extractArray(uint64_t count, float* destination);
    uint64_t buffer_size() const { return 8 + 4 * m_length; }
    void multiply(float factor);

    void checkForCrap(const std::string& label);
    void print(const std::string& label);
    void print_range(const std::string& label);

    float average();
    float average_absolutevalue();
    void rms();
    void scale_square(float target);
    void zeromean_normalize();
    void filter_threepoint();
    float get(double position, bool& inside);
    // get(position, inside) over samples that need no object: inside the class so that a hot loop
    // can inline it. length is at least 1.
    static float interpolated(const float* data, uint64_t length, double position, bool& inside)
    {
        inside = false;
        // NaN takes the branch of a position at or before the start.
        if (!(position > 0))
            return data[0];
        if (position >= static_cast<double>(length - 1))
            return data[length - 1];
        const uint64_t i = static_cast<uint64_t>(position);
        const float f = static_cast<float>(position - static_cast<double>(i));
        inside = true;
        return (1 - f) * data[i] + f * data[i + 1];
    }
    float get_zero(double position);
    float windowedAverage(int32_t index, int32_t count);
    bool is_peak(int32_t index, float threshold);
    bool is_peak(int32_t first, int32_t last, float threshold);
    float noise(int32_t window);
    void autocorrelation(const std::shared_ptr<Array_Float_1D>& out);
    void convolution(const std::shared_ptr<Array_Float_1D>& a, const std::shared_ptr<Array_Float_1D>& b);
    void add_random(float amplitude);

    static constexpr int32_t Magic = 6533099;
    static constexpr uint64_t MinimumLength = 10;

    float m_peakPosition = 0;
    float m_peakValue = 0;

private:
    friend class Array_1D_Storage<Array_Float_1D, float>;
    static constexpr const char* Source = "Shared/array_float_1d";
};

} // namespace Velmora

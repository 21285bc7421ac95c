#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Buffer;

// Double values: header values, model columns, numeric work. Reading or writing past the end
// grows the array (new elements -9999); a negative index ends the process.
// Ranges start from the single-precision 1e20 widened, as the float arrays do.
class Array_Double_1D
    : public Array_1D_Ranged<Array_Double_1D, double, -static_cast<double>(1e20f), static_cast<double>(1e20f)> {
public:
    explicit Array_Double_1D(uint64_t length);
    explicit Array_Double_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Double_1D();

    Array_Double_1D(const Array_Double_1D&) = delete;
    Array_Double_1D& operator=(const Array_Double_1D&) = delete;

    static std::shared_ptr<Array_Double_1D> instance(uint64_t length);
    static std::shared_ptr<Array_Double_1D> instance(const std::shared_ptr<Buffer>& buffer);

    double get(int32_t index);
    void put(int32_t index, double value);
    void add(int32_t index, double value);

    void confirm_length(uint64_t n) { confirmLength(n); }
    void resize(uint64_t n);
    void copy_from(const std::shared_ptr<Array_Double_1D>& other);
    void copy_from(const std::shared_ptr<Array_Float_1D>& other);
    void check();

    void autocorrelation(const std::shared_ptr<Array_Double_1D>& out);
    void convolution(const std::shared_ptr<Array_Double_1D>& a, const std::shared_ptr<Array_Double_1D>& b);
    void filter_threepoint(int32_t passes);

    static constexpr int32_t Magic = 750201;
    static constexpr uint64_t MinimumLength = 2;
    static constexpr double Missing = -9999.0;
    // Growth past the end allocates this many elements beyond the index, so appending does not
    // reallocate at every step.
    static constexpr int32_t GrowthMargin = 50;

private:
    friend class Array_1D_Storage<Array_Double_1D, double>;
    static constexpr const char* Source = "Shared/array_double_1d";
    void checkIndex(int32_t index);
};

} // namespace Velmora

#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Signed 16-bit codes.
// An index outside the array reads 0 and a write there is ignored, silently.
class Array_I16_1D : public Array_1D_Integer<Array_I16_1D, int16_t, -32000, 32000> {
public:
    explicit Array_I16_1D(uint64_t length);
    explicit Array_I16_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I16_1D();

    Array_I16_1D(const Array_I16_1D&) = delete;
    Array_I16_1D& operator=(const Array_I16_1D&) = delete;

    uint64_t buffer_size() const { return 8 + 2 * m_length; }

    static constexpr int32_t Magic = 4545555;
    static constexpr uint64_t MinimumLength = 10;

private:
    friend class Array_1D_Storage<Array_I16_1D, int16_t>;
    static constexpr const char* Source = "Shared/array_i16_1d";
};

} // namespace Velmora

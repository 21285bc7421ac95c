#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Signed 32-bit codes and identifiers.
// An index outside the array reads 0 and a write there is ignored, silently.
class Array_I32_1D : public Array_1D_Integer<Array_I32_1D, int32_t, -2000000000, 2000000000> {
public:
    explicit Array_I32_1D(uint64_t length);
    explicit Array_I32_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I32_1D();

    Array_I32_1D(const Array_I32_1D&) = delete;
    Array_I32_1D& operator=(const Array_I32_1D&) = delete;

    static std::shared_ptr<Array_I32_1D> instance(uint64_t length);

    uint64_t buffer_size() const { return 8 + 4 * m_length; }

    static constexpr int32_t Magic = 2039983;
    static constexpr uint64_t MinimumLength = 10;

private:
    friend class Array_1D_Storage<Array_I32_1D, int32_t>;
    static constexpr const char* Source = "Shared/array_i32_1d";
};

} // namespace Velmora

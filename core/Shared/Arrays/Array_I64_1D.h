#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Signed 64-bit identifiers and integer table columns.
// An index outside the array reads 0 and a write there is ignored, silently.
class Array_I64_1D : public Array_1D_Integer<Array_I64_1D, int64_t, -2000000000, 2000000000> {
public:
    explicit Array_I64_1D(uint64_t length);
    explicit Array_I64_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_I64_1D();

    Array_I64_1D(const Array_I64_1D&) = delete;
    Array_I64_1D& operator=(const Array_I64_1D&) = delete;

    static constexpr int32_t Magic = 989822;
    static constexpr uint64_t MinimumLength = 10;

private:
    friend class Array_1D_Storage<Array_I64_1D, int64_t>;
    static constexpr const char* Source = "Shared/array_i64_1d";
};

} // namespace Velmora

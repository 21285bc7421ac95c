#pragma once

#include "Shared/Arrays/Array_1D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Masks and validity flags, one byte per element. An index outside the array reads false and a
// write there is ignored, silently. Its record has no base block.
class Array_Bool_1D : public Array_1D_Storage<Array_Bool_1D, bool> {
public:
    explicit Array_Bool_1D(uint64_t length);
    explicit Array_Bool_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Bool_1D();

    Array_Bool_1D(const Array_Bool_1D&) = delete;
    Array_Bool_1D& operator=(const Array_Bool_1D&) = delete;

    static std::shared_ptr<Array_Bool_1D> instance(uint64_t length);

    bool get(int32_t index) const { return holds(index) ? m_data[index] : false; }
    void put(int32_t index, bool value)
    {
        if (holds(index))
            m_data[index] = value;
    }

    bool* data() { return m_data; }

    static constexpr int32_t Magic = 4440881;
    static constexpr uint64_t MinimumLength = 10;

private:
    friend class Array_1D_Storage<Array_Bool_1D, bool>;
    static constexpr const char* Source = "Shared/array_bool_1d";
};

} // namespace Velmora

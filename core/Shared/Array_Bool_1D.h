#pragma once

#include "Shared/Array_Base.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// Masks and validity flags, one byte per element. An index outside the array reads false and a
// write there is ignored, silently. Its record has no base block.
class Array_Bool_1D : public Array_Base {
public:
    explicit Array_Bool_1D(uint64_t length);
    explicit Array_Bool_1D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Bool_1D();

    Array_Bool_1D(const Array_Bool_1D&) = delete;
    Array_Bool_1D& operator=(const Array_Bool_1D&) = delete;

    static std::shared_ptr<Array_Bool_1D> instance(uint64_t length);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Array_Bool_1D> clone();

    bool get(int32_t index) const
    {
        return index >= 0 && static_cast<uint64_t>(index) < m_length ? m_data[index] : false;
    }
    void put(int32_t index, bool value)
    {
        if (index >= 0 && static_cast<uint64_t>(index) < m_length)
            m_data[index] = value;
    }

    uint64_t length() const { return m_length; }
    bool* data() { return m_data; }
    void clear(bool value);

    static constexpr int32_t Magic = 4440881;
    static constexpr uint64_t MinimumLength = 10;

    bool* m_data = nullptr;
    uint64_t m_length = 0;

private:
    void allocate(uint64_t n);
};

} // namespace Velmora

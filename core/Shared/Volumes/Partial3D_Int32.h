#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_I32_1D;
class Buffer;

// Integer columns on the grid of a partial volume: a per-node state cube of the travel-time
// solvers, which read and write cells directly as m_pData[i][j][k] (a null pointer is an absent
// column). It takes no lock: one solver thread owns it.
class Partial3D_Int32 {
public:
    Partial3D_Int32(int32_t length1, int32_t length2, int32_t length3);
    explicit Partial3D_Int32(const std::shared_ptr<Buffer>& buffer);
    virtual ~Partial3D_Int32();

    Partial3D_Int32(const Partial3D_Int32&) = delete;
    Partial3D_Int32& operator=(const Partial3D_Int32&) = delete;

    static std::shared_ptr<Partial3D_Int32> instance(int32_t length1, int32_t length2, int32_t length3);
    static std::shared_ptr<Partial3D_Int32> instance(const std::shared_ptr<Buffer>& buffer);

    // The column table with every column absent, and the scratch column, for the present sizes.
    void allocate();

    int32_t size1() const { return m_length1; }
    int32_t size2() const { return m_length2; }
    int32_t size3() const { return m_length3; }

    bool valid(int32_t i, int32_t j) const;
    void insert(int32_t i, int32_t j, const int32_t* values);
    bool extract(int32_t i, int32_t j, int32_t* out) const;
    void clear(int32_t value);
    void clear(int32_t i, int32_t j, int32_t value);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Partial3D_Int32> clone();

    static constexpr int32_t Magic = 2009876;
    static constexpr int32_t Version = 1000;

    int32_t*** m_pData = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    int32_t m_length3 = 1;
    std::shared_ptr<Array_I32_1D> m_scratch;

private:
    void release();
    void readRecord(const std::shared_ptr<Buffer>& buffer);
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < m_length1 && j < m_length2; }
};

} // namespace Velmora

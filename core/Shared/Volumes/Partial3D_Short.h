#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_2D;
class Buffer;

// Columns on the grid of a partial volume kept as 16-bit codes between each column's minimum
// and maximum: half the memory of float columns, each value read back low by up to one step of
// (maximum - minimum) / 65000. It takes no lock.
class Partial3D_Short {
public:
    Partial3D_Short(int32_t length1, int32_t length2, int32_t length3);
    explicit Partial3D_Short(const std::shared_ptr<Buffer>& buffer);
    virtual ~Partial3D_Short();

    Partial3D_Short(const Partial3D_Short&) = delete;
    Partial3D_Short& operator=(const Partial3D_Short&) = delete;

    static std::shared_ptr<Partial3D_Short> instance(int32_t length1, int32_t length2, int32_t length3);
    static std::shared_ptr<Partial3D_Short> instance(const std::shared_ptr<Buffer>& buffer);

    // The column table with every column absent; with ranges also new minimum and maximum arrays.
    void allocate(bool ranges);

    int32_t size1() const { return m_length1; }
    int32_t size2() const { return m_length2; }
    int32_t size3() const { return m_length3; }

    bool valid(int32_t i, int32_t j) const;
    void insert(int32_t i, int32_t j, const float* values);
    bool extract(int32_t i, int32_t j, float* out);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Partial3D_Short> clone();

    static constexpr int32_t Magic = 892442;
    static constexpr int32_t Version = 1001;
    static constexpr int32_t VersionCodes = 1000;

    uint16_t*** m_pData = nullptr;
    std::shared_ptr<Array_Float_2D> m_min;
    std::shared_ptr<Array_Float_2D> m_max;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    int32_t m_length3 = 1;

private:
    void release();
    void readRecord(const std::shared_ptr<Buffer>& buffer);
    void makeEmpty();
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < m_length1 && j < m_length2; }
};

} // namespace Velmora

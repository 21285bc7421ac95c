#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_2D;
class Buffer;

// A layer record of the layered gravity model's folder format: three doubles, a count and three
// nx × ny arrays. Record: magic 5091157, version 1000, the fields in order.
class GravityModelV2_VolumeLayer {
public:
    // Keeps c, a and b in that order, and n.
    GravityModelV2_VolumeLayer(int nx, int ny, double a, double b, double c, int n);
    // A damaged record is reported and leaves the fields read before it (arrays null).
    explicit GravityModelV2_VolumeLayer(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    static constexpr int32_t Magic = 5091157;
    static constexpr int32_t Version = 1000;

    double m_value1 = 0;
    double m_value2 = 0;
    double m_value3 = 0;
    int32_t m_count = 0;
    std::shared_ptr<Array_Double_2D> m_array1;
    std::shared_ptr<Array_Double_2D> m_array2;
    std::shared_ptr<Array_Double_2D> m_array3;
};

} // namespace Velmora

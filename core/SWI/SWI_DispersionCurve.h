#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class Buffer;

// Four values that travel with a stored dispersion image, unchanged.
struct SWI_Coord {
    int16_t m_values[4] = {0, 0, 0, 0};
};

// A stored complex dispersion image with its magnitude and the derivative of the magnitude
// along each row; images of the same grid can be stacked. The derived images are null until
// compute() has run on a complete pair of equal grids.
class SWI_DispersionCurve {
public:
    SWI_DispersionCurve() = default;
    // Reads a record at the cursor, then computes; a wrong magic or version leaves it empty.
    explicit SWI_DispersionCurve(const std::shared_ptr<Buffer>& buffer);

    // Writes nothing unless both images are present.
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void compute();
    // Stacks the other curve's images (and coordinates) onto these; drops the derived images.
    void add(const std::shared_ptr<SWI_DispersionCurve>& other);

    static constexpr int32_t Magic = 4646282;
    static constexpr int32_t Version = 1000;

    double m_value1 = 0;
    double m_value2 = 0;
    std::shared_ptr<Array_Float_2D> m_real;
    std::shared_ptr<Array_Float_2D> m_imag;
    std::vector<std::shared_ptr<SWI_Coord>> m_coords;
    std::shared_ptr<Array_Float_2D> m_magnitude;
    std::shared_ptr<Array_Float_2D> m_derivative;
};

} // namespace Velmora

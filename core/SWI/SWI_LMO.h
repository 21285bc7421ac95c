#pragma once

#include <memory>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;

// The linear-moveout shear of a frequency-wavenumber display image: row r moves by
// (r - rows / 2)·tan(angle) columns, linearly interpolated, zeros where it runs off the row.
// The shift of each row goes to rowShifts for the wavenumber snapping.
class SWI_LMO {
public:
    // Changes nothing when the image or the shift array is null or their lengths differ.
    void apply_lmo_center(double angle, const std::shared_ptr<Array_Float_2D>& image,
                          const std::shared_ptr<Array_Float_1D>& rowShifts);

    std::shared_ptr<Array_Float_2D> m_work;
};

} // namespace Velmora

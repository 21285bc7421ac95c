#pragma once

// A dispersion image whose horizontal extent is its band: from the first row's frequency to the
// last row's, so that the frequency axis starts at the band's minimum rather than half a cell
// (or a whole one) below it. Drawing is that of PR_Array2D.

#include "Graphics/PR_Array2D.h"

namespace Velmora {

class SWI_DispersionImage_PR : public PR_Array2D {
    Q_OBJECT
public:
    using PR_Array2D::PR_Array2D;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
};

} // namespace Velmora

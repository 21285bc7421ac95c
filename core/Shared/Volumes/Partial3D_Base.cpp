/*
 * Fills the cached plane of one axis on request: each method checks the index, creates its plane
 * and flag arrays on first use and has the concrete volume's extract method refill them. The
 * arrays take the volume's sizes at that first call.
 */
#include "Shared/Volumes/Partial3D_Base.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"

namespace Velmora {

Partial3D_Base::Partial3D_Base() = default;

Partial3D_Base::~Partial3D_Base() = default;

bool Partial3D_Base::plane1_prep(int32_t i)
{
    if (i < 0 || i >= size1())
        return false;
    if (!m_plane1) {
        m_plane1 = Array_Float_2D::instance(size2(), size3());
        m_plane1_valid = Array_Bool_1D::instance(static_cast<uint64_t>(size2()));
    }
    extractPlane1(i, m_plane1, m_plane1_valid, 0);
    return true;
}

bool Partial3D_Base::plane2_prep(int32_t j)
{
    if (j < 0 || j >= size2())
        return false;
    if (!m_plane2) {
        m_plane2 = Array_Float_2D::instance(size1(), size3());
        m_plane2_valid = Array_Bool_1D::instance(static_cast<uint64_t>(size1()));
    }
    extractPlane2(j, m_plane2, m_plane2_valid, 0);
    return true;
}

bool Partial3D_Base::plane3_prep(int32_t k)
{
    if (k < 0 || k >= size3())
        return false;
    if (!m_plane3) {
        m_plane3 = Array_Float_2D::instance(size1(), size2());
        // A cut at fixed k crosses every column, so its flags need both indices instead of one
        // flag per row.
        m_plane3_valid = Array_Bool_2D::instance(size1(), size2());
    }
    extractPlane3(k, m_plane3, m_plane3_valid, 0);
    return true;
}

} // namespace Velmora

/*
 * Binds the shared volume storage to double cells: construction, trace interpolation and plane
 * extraction are handed to the base template. Only the sum of two volumes is worked out here,
 * directly on the innermost blocks.
 */
#include "Shared/Arrays/Array_Double_3D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>

namespace Velmora {

Array_Double_3D::Array_Double_3D() = default;

Array_Double_3D::Array_Double_3D(int32_t size1, int32_t size2, int32_t size3)
{
    create(size1, size2, size3);
}

Array_Double_3D::Array_Double_3D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Double_3D::~Array_Double_3D() = default;

bool Array_Double_3D::interpolate(double x, double y, const std::shared_ptr<Array_Double_1D>& out)
{
    return traceAt(x, y, out);
}

std::shared_ptr<Array_Double_2D> Array_Double_3D::getFixed3(int32_t k)
{
    return fixedPlane<Array_Double_2D>(k);
}

void Array_Double_3D::add(const std::shared_ptr<Array_Double_3D>& other)
{
    if (!other)
        return;
    // Each dimension has its own message, so a report tells which one differs.
    Errors::ok(other->m_length1 == m_length1, "bad 1", __LINE__, Source);
    Errors::ok(other->m_length2 == m_length2, "bad 2", __LINE__, Source);
    Errors::ok(other->m_length3 == m_length3, "bad 3", __LINE__, Source);
    // Without cells on either side there is nothing to add, and the value range stays valid.
    if (!m_data || !other->m_data)
        return;
    // Unequal arrays are added over their common index range only.
    const int32_t n1 = std::min(m_length1, other->m_length1);
    const int32_t n2 = std::min(m_length2, other->m_length2);
    const int32_t n3 = std::min(m_length3, other->m_length3);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            double* block = m_data[i][j];
            const double* source = other->m_data[i][j];
            for (int32_t k = 0; k < n3; ++k)
                block[k] += source[k];
        }
    m_rangeStale = true;
}

} // namespace Velmora

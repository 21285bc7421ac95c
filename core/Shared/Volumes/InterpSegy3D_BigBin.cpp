/*
 * Builds an empty big bin; InterpSegy3D::add fills its trace list afterwards.
 */
#include "Shared/Volumes/InterpSegy3D_BigBin.h"

#include "Shared/Volumes/InterpSegy3D_Trace.h"

namespace Velmora {

InterpSegy3D_BigBin::InterpSegy3D_BigBin(double x, double y, int bx, int by) : m_bx(bx), m_by(by), m_x(x), m_y(y) {}

} // namespace Velmora

#include "Shared/GeometryWidget_Crossplot.h"

namespace Velmora {

GeometryWidget_Crossplot::GeometryWidget_Crossplot() = default;

void GeometryWidget_Crossplot::loadPlot() {}

} // namespace Velmora

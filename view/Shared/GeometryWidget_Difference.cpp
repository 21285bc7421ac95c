#include "Shared/GeometryWidget_Difference.h"

namespace Velmora {

GeometryWidget_Difference::GeometryWidget_Difference(const std::string& title) : m_title(title) {}

void GeometryWidget_Difference::loadPlot() {}

} // namespace Velmora

#pragma once

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

namespace Velmora {

// The model geometry both generations of gravity models keep in "options.data", under the keys
// and with the defaults their stored files carry. "Units" is read as it stands and left out
// where a model records none (feet, as every model made before the units were kept).
template <class Model>
void gravityGeometry_read(Model& m, DataStore& options)
{
    m.m_originX = options.value_getDouble("m_originX", 0);
    m.m_originY = options.value_getDouble("m_originY", 0);
    m.m_size = options.value_getDouble("m_size", 100);
    m.m_numX = options.value_getInt32("m_numX", 10);
    m.m_numY = options.value_getInt32("m_numY", 10);
    m.m_numBuffer = options.value_getInt32("m_numBuffer", 80);
    m.m_modelBottomZ = options.value_getDouble("m_modelBottomZ", 100);
    m.m_bottomTopRatio = options.value_getDouble("m_bottomTopRatio", 100);
    m.m_numZ = options.value_getInt32("m_numZ", 10);
    m.m_units = options.value_exists(WG::Units) ? options.value_get(WG::Units, "") : std::string();
}

template <class Model>
void gravityGeometry_put(const Model& m, DataStore& options)
{
    options.value_putDouble("m_originX", m.m_originX);
    options.value_putDouble("m_originY", m.m_originY);
    options.value_putDouble("m_size", m.m_size);
    options.value_putInt32("m_numX", m.m_numX);
    options.value_putInt32("m_numY", m.m_numY);
    options.value_putInt32("m_numBuffer", m.m_numBuffer);
    options.value_putDouble("m_modelBottomZ", m.m_modelBottomZ);
    options.value_putDouble("m_bottomTopRatio", m.m_bottomTopRatio);
    options.value_putInt32("m_numZ", m.m_numZ);
    if (!m.m_units.empty())
        options.value_put(WG::Units, m.m_units);
}

} // namespace Velmora

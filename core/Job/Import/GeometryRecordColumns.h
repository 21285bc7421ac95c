#pragma once

// The eleven columns of a geometry table that the exchange-format builders fill, found or created
// in this order: "<name>ID", "LineNumber", "PointNumber", "PointIndex" (Int32), "Easting",
// "Northing" (Double), "Elevation", "Uphole", "Depth", "WaterDepth" (of the builder's height
// type) and "Killed" (Int32).

#include "Shared/Tables/Table.h"

#include <cstdint>
#include <string>

namespace Velmora {

struct GeometryRecordColumns {
    void prepareColumns(Table& table, const std::string& name, int32_t heightType)
    {
        auto column = [&](const std::string& c, int32_t type) { return static_cast<int32_t>(table.column_index(c, type)); };
        m_colID = column(name + "ID", 1);
        m_colLineNumber = column("LineNumber", 1);
        m_colPointNumber = column("PointNumber", 1);
        m_colPointIndex = column("PointIndex", 1);
        m_colEasting = column("Easting", 6);
        m_colNorthing = column("Northing", 6);
        m_colElevation = column("Elevation", heightType);
        m_colUphole = column("Uphole", heightType);
        m_colDepth = column("Depth", heightType);
        m_colWaterDepth = column("WaterDepth", heightType);
        m_colKilled = column("Killed", 1);
    }

    int32_t m_colID = 0;
    int32_t m_colLineNumber = 0;
    int32_t m_colPointNumber = 0;
    int32_t m_colPointIndex = 0;
    int32_t m_colEasting = 0;
    int32_t m_colNorthing = 0;
    int32_t m_colElevation = 0;
    int32_t m_colUphole = 0;
    int32_t m_colDepth = 0;
    int32_t m_colWaterDepth = 0;
    int32_t m_colKilled = 0;
};

} // namespace Velmora

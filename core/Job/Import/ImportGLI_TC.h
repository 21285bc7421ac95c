#pragma once

// A geometry table builder for GLI3D numbering (point number = ID on one line). The import
// itself writes its headers into gathers and does not use it.

#include "Job/Import/GeometryRecordColumns.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {


class ImportGLI_TC : public GeometryRecordColumns {
public:
    explicit ImportGLI_TC(const std::string& name);

    // One row: ID and PointNumber id, LineNumber m_lineNumber, PointIndex 1, WaterDepth 0,
    // Killed 0. The row's index.
    int64_t append(int32_t id, double easting, double northing, double elevation, double depth, double uphole);

    int32_t m_lineNumber = 1;
    std::shared_ptr<Table> m_table;
};

} // namespace Velmora

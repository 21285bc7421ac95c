// Tools_VNS: refraction statics of the shot and station tables from the VNS model.

#include "Shared/Base/DataTypeTools.h"
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// Passed as the source with each report that the velocity check below makes.
const char* const kSource = "VNS/tools_vns";

bool usableReplacement(double velocity)
{
    return vns_positive(velocity, "Tools_VNS::computeStatics replacement velocity must be above 0", __LINE__,
                        kSource);
}


} // namespace

// Each row's static is the datum shift at the replacement velocity minus the vertical travel time
// through the model from the source or receiver down to the intermediate datum. The two are
// subtracted directly, so slowness must be in milliseconds per length unit when the velocity is in
// length units per second.
bool Tools_VNS::computeStatics(TomoVNS* model, const std::shared_ptr<Table>& table, const std::string& column,
                               bool useResidual, double residualFactor, double replacementVelocity)
{
    // The velocity is tested last, so a null model, table or grid returns false without a velocity
    // report.
    if (!model || !table || !model->m_modelGrid || !usableReplacement(replacementVelocity))
        return false;
    Table& t = *table;
    const auto cx = static_cast<size_t>(t.column_index("Easting", DataType::Float64));
    const auto cy = static_cast<size_t>(t.column_index("Northing", DataType::Float64));
    const auto ce = static_cast<size_t>(t.column_index("Elevation", DataType::Float64));
    const auto cd = static_cast<size_t>(t.column_index("Depth", DataType::Float64));
    const auto cf = static_cast<size_t>(t.column_index("Datum_Final", DataType::Float64));
    const auto ci = static_cast<size_t>(t.column_index("Datum_Intermediate", DataType::Float64));
    // This column is optional: a negative index turns the residual term off below.
    const int32_t cr = t.column_indexIfValid("VNS_Residual", -9999);
    const auto cs = static_cast<size_t>(t.column_index(column, DataType::Float64));

    const auto nz = static_cast<uint64_t>(model->m_nodeCountZ);
    auto nodeZ = vns_exactList(nz);
    auto slowness = vns_exactList(nz);
    const auto slownessArray = model->threeD_Get("Slowness");
    const auto nodeZArray = model->threeD_Get("NodeZ");
    ModelGrid& grid = *model->m_modelGrid;
    int64_t offModel = 0;
    for (uint64_t r = 0; r < t.m_rowCount; ++r) {
        const double x = t.getDouble(r, cx);
        const double y = t.getDouble(r, cy);
        const double E = t.getDouble(r, ce);
        const double d = t.getDouble(r, cd);
        const double F = t.getDouble(r, cf);
        const double I = t.getDouble(r, ci);
        // A negative depth marks a source or receiver at the surface.
        const double start = d >= 0 ? E - std::min(d, 10000.0) : E;
        // Order matters: setWorldCoords places the grid at the row's position, and the two
        // interpolations, which take no coordinates, work from that position.
        if (!grid.setWorldCoords(x, y) || !model->interpolateArray(nodeZArray, nodeZ->m_data, true) ||
            !model->interpolateArray(slownessArray, slowness->m_data, true)) {
            t.putDouble(r, cs, -9999.0);
            ++offModel;
            continue;
        }
        const auto e = static_cast<float>(start);
        // 100 samples span 99 steps. A start of 450 over a datum of 252 gives h = 2; a start below
        // the datum gives a negative h, and so a negative time.
        const auto h = static_cast<float>((start - I) / 99.0);
        model->verticalAxisInterpolation(nodeZ, e, h, 100);
        const float* S = slowness->m_data;
        // Slowness at sample j, blended from two nodes. The weights and indices live in the model
        // and belong to the latest verticalAxisInterpolation call, so they must be used before the
        // next row.
        const auto at = [&](int j) {
            return model->m_axisWeightBelow->m_data[j] * S[model->m_axisIndexBelow->m_data[j]] +
                   model->m_axisWeightAbove->m_data[j] * S[model->m_axisIndexAbove->m_data[j]];
        };
        // Trapezoid rule: with a constant slowness of 0.5 and h = 2 each step adds 1, giving 99
        // over a length of 198.
        double T = 0;
        for (int j = 0; j < 99; ++j)
            T += static_cast<float>(0.5f * (at(j) + at(j + 1)) * h);
        // With F = 500, I = 400, a velocity of 2000 and T = 30, the value is 50 - 30 = 20.
        double value = (F - I) * 1000.0 / replacementVelocity - T;
        if (cr >= 0 && useResidual)
            value += t.getDouble(r, static_cast<size_t>(cr)) * residualFactor;
        t.putDouble(r, cs, value);
    }
    if (offModel > 0)
        std::cout << "Tools_VNS::computeStatics rows off the model " << offModel << " of " << t.m_rowCount
                  << std::endl;
    return true;
}

bool Tools_VNS::computeStatics(TomoVNS* model, const std::string& column, bool tie, double tieValue,
                               bool useResidual, double residualFactor, double replacementVelocity)
{
    // Testing the velocity here gives one report for a bad value instead of one per table.
    if (!model || !usableReplacement(replacementVelocity))
        return false;
    const bool shots =
        computeStatics(model, model->m_shotTable, column, useResidual, residualFactor, replacementVelocity);
    // Computed before the results are combined, so a failure on the shots does not skip the
    // stations.
    const bool stations =
        computeStatics(model, model->m_stationTable, column, useResidual, residualFactor, replacementVelocity);
    if (tie)
        model->geom_tieColumns(tieValue, column, -999, 1999);
    return shots && stations;
}

} // namespace Velmora

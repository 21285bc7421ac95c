#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// One display ray path of a VNS profile: parallel lists, one entry per point.
class VNS_Profile_Base_Path {
public:
    void add(int32_t column, int32_t row, double distance, double elevation)
    {
        Columns.push_back(column);
        Rows.push_back(row);
        Distances.push_back(distance);
        Elevations.push_back(elevation);
        NumPoints = static_cast<int32_t>(Columns.size());
    }

    int32_t NumPoints = 0;
    std::vector<int32_t> Columns;
    std::vector<int32_t> Rows;
    std::vector<double> Distances;
    std::vector<double> Elevations;
};

} // namespace Velmora

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class InterpSegy3D_BigBin;
class InterpSegy3D_Trace;
class ModelGrid;

// Values of a volume given as vertical traces at scattered positions (a velocity volume read
// from SEG-Y): point queries weighted by horizontal distance and elevation, and whole model-grid
// layers. Add every trace, then query (prepLocation, interpolate …) or generate_model_grid. One
// querying thread at a time: prepLocation writes the selection and the trace weights.
class InterpSegy3D {
public:
    InterpSegy3D(double binSize, double decayLength, double verticalLength);
    ~InterpSegy3D();

    InterpSegy3D(const InterpSegy3D&) = delete;
    InterpSegy3D& operator=(const InterpSegy3D&) = delete;

    // A trace without samples or with a step of 0 or below is refused with a report.
    void add(std::shared_ptr<Array_Float_1D> samples, double x, double y, double top, double step);
    // Chooses the traces and weights for one position, widening the search until three entries
    // are chosen; ends with an empty selection when no trace can ever be chosen.
    void prepLocation(double x, double y);
    // At elevation z at the last prepared position; 0 with an empty selection.
    double interpolate(double z);
    // One layer per elevation surface, in m_layers, gap-filled on at most BoundedRunner::cap()
    // threads (the same layers for any cap).
    void generate_model_grid(std::shared_ptr<ModelGrid> grid, std::vector<std::shared_ptr<Array_Float_2D>> surfaces);

    // Big bin of a coordinate.
    int32_t bigBinIndex(double c) const;

    double m_binSize = 0;
    double m_bigBinSize = 0;
    double m_decayLength = 0;
    double m_verticalLength = 0;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<InterpSegy3D_BigBin>> m_bigBins;
    std::vector<std::shared_ptr<InterpSegy3D_Trace>> m_selection;
    std::vector<std::shared_ptr<InterpSegy3D_Trace>> m_traces;
    double m_selectionWeight = 0;
    double m_selectionCount = 0;
    std::vector<std::shared_ptr<Array_Float_2D>> m_layers;
    // Scans of the last prepLocation.
    int32_t m_scans = 0;
};

} // namespace Velmora

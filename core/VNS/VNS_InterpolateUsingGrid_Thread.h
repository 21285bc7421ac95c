#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Partial3D_Float;
class TomoVNS;

// The grid-guided interpolation of one node level: nodes that the selection grid marks or that
// the rays sample little (count below a threshold from the level's largest count) take values
// gap-filled from the well-sampled nodes. Reads and writes only its own level.
class VNS_InterpolateUsingGrid_Thread {
public:
    VNS_InterpolateUsingGrid_Thread(int32_t level, TomoVNS* model, const std::string& name,
                                    const std::string& gridName, bool flatten);

    void run();

    // What one level's interpolation found: the count threshold, the count-weighted mean of the
    // array, and the columns counted (count above 0.1, well sampled, marked).
    struct LayerResult {
        float threshold = 8;
        float mean = 0;
        double countValid = 0;
        double countMax = 0;
        double countSum = 0;
        int64_t good = 0;
        int64_t bad = 0;
    };
    // The work of one level over arrays already resolved, shared by the tomography models: reads
    // and writes only level `level` of the array, "Change", "Error" and "InterpolationMethod".
    // A covered column missing from one of the arrays is left alone.
    static LayerResult interpolateLayer(int32_t level, int32_t gridX, int32_t gridY, Partial3D_Float& array,
                                        Partial3D_Float& count, Partial3D_Float& change, Partial3D_Float& error,
                                        Partial3D_Float& method, const Array_Float_2D& guide,
                                        const Array_Bool_2D& mask, bool flatten);

    TomoVNS* m_model = nullptr;
    std::string m_name;
    std::string m_gridName;
    bool m_flatten = false;
    int32_t m_level = 0;
    // From the last run: the count threshold and the count-weighted mean of the level.
    float m_threshold = 8;
    float m_mean = 0;
};

} // namespace Velmora

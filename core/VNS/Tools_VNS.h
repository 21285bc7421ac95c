#pragma once

#include <memory>

namespace Velmora {

class Array_Float_1D;
class TomoVNS;

// Operations on VNS models that hold no state: node layouts of the vertical axis, the starting
// velocity and the vertical times. Every list made here holds exactly the entries it writes.
class Tools_VNS {
public:
    // ---- node layouts and starting values -----------------------------------------------------
    static void depth_flat(const std::shared_ptr<Array_Float_1D>& depths, double ratio, double totalDepth);
    static std::shared_ptr<Array_Float_1D> depth_linear(double binSizeVertTop, double binSizeVertBottom,
                                                        double maxDepth);
    static std::shared_ptr<Array_Float_1D> depth_blocks(double binSize1, double depth1, double binSize2,
                                                        double depth2, double binSize3, double depth3);
    static std::shared_ptr<Array_Float_1D> vel_initial(double velocityTop, double velocityBottom,
                                                       const std::shared_ptr<Array_Float_1D>& depths);
    static void vertical_time(TomoVNS* model);
};

} // namespace Velmora

#pragma once

#include "VNS/EikonalColumnScheme.h"
#include "VNS/TomoProfile.h"
#include "VNS/TomoProfile_PathNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_2D;

// A tomography profile with the shared column scheme (ties separated by 0.001, the vertical
// stencil at nodes not above either neighbour, three corner rounds) and a receiver ray path made
// of grid nodes. Calling order: build the path, fill array_2d_double("Slowness") for columns
// 0 .. the path's last point, fireShot, setReceiver. One thread, no lock.
class Eikonal_Profile : public TomoProfile {
public:
    Eikonal_Profile(double minZ, double maxZ, double spacing);

    void fireShot(double z);
    // The receiver time and ray path (receiver first); −9999 without a valid path or for a
    // receiver within two columns. The elevation argument is not used: the receiver sits at the
    // shot's elevation.
    double setReceiver(double z);

    void updateColumn(int column);
    void updateVert(int node);
    void updateCorner(int node, int step);

    // A self-test on a hand-made path; console output only.
    static void testConstantVelocity();

    std::shared_ptr<Array_Bool_1D> m_vertical;
    double m_shotZ = 0;
    double m_shotIndexZ = 0;
    int32_t m_lowerShotIndexZ = 1;
    int32_t m_upperShotIndexZ = 0;
    double m_lowerShotWeightZ = 0;
    double m_upperShotWeightZ = 1;
    double m_shotSlowness = 0;
    double** m_slowness = nullptr;
    double** m_time = nullptr;
    double m_diagonal = 0;
    double m_receiverZ = 0;
    double m_receiverIndexZ = 0;
    int32_t m_lowerReceiverIndexZ = 1;
    int32_t m_upperReceiverIndexZ = 0;
    double m_lowerReceiverWeightZ = 0;
    double m_upperReceiverWeightZ = 1;
    double m_receiverSlowness = 0;
    std::vector<std::shared_ptr<TomoProfile_PathNode>> m_pathNodes;
    int32_t m_pathNodeCount = 0;
    int32_t m_pathMinIndexZ = 0;
    int32_t m_pathMaxIndexZ = -1;
    // The column scheme with the row views of the column being computed and the one before it.
    EikonalColumnScheme m_scheme{0.001, false, 3};

private:
    // The arrays the last fireShot timed, held so that their row tables stay valid when a later
    // access drops the named arrays, and their row count.
    std::shared_ptr<Array_Double_2D> m_slownessArray;
    std::shared_ptr<Array_Double_2D> m_timeArray;
    int32_t m_timedRows = 0;
};

} // namespace Velmora

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Column;
class AANS_PathNode;
class Array_Float_1D;
class Array_Float_2D;

// The vertical section an AANS pick is traced through: columns Size apart on the line from the
// shot to the receiver, fired from the shot column outward, and the ray traced back from the
// receiver as a list of cell-edge crossings. Columns and path nodes are pooled and reused from
// pick to pick. A profile belongs to one thread.
//
// A profile only fires and traces what was laid or filled for the current pick: a failed fill
// leaves ReceiverTime at -9999 and the path empty, and firing and tracing do nothing until the
// next successful fill or setEndPoints, so an earlier pick's columns never give this one a time.
class AANS_Profile {
public:
    AANS_Profile(int32_t nodeCountZ, float maximumZ, float size, bool fastSweep);
    ~AANS_Profile();

    AANS_Profile(const AANS_Profile&) = delete;
    AANS_Profile& operator=(const AANS_Profile&) = delete;

    static std::shared_ptr<AANS_Profile> instance(int32_t nodeCountZ, float maximumZ, float size, bool fastSweep);

    void setEndPoints(double x0, double y0, double x1, double y1);
    void setShot_fast(float z);
    bool setReceiver_Z(float z);
    void setPathTrackOptions(int32_t steps);
    void checkRow(int32_t ix, int32_t iz);
    void checkColumn(int32_t ix, int32_t iz);
    std::shared_ptr<AANS_PathNode> getNextNode();
    // False, with the lines printed and the profile not Valid, when a used column fails. The
    // caller's name is plain text: every fill checks, and a passing check must not allocate.
    bool checkElevations(const char* text);
    float elevation(int32_t c);
    float slowness(int32_t c, int32_t k);
    float velocity_minimum();
    float velocity_maximum();
    float* array_Elevation();
    float** array_Slowness();

    void testRay();
    void testLinear();
    void testConst();

    // Called by the fill: the columns are about to be (re)filled, nothing may be fired yet.
    void fill_begin();
    // The fill ended well: the profile may be fired.
    void fill_end();

    // ---- state (in this order) ----------------------------------------------------------------
    int32_t NodeCountZ = 0;
    float MaximumZ = 0;
    float MinimumZ = 0;
    float Size = 1;
    bool FastSweep = false;
    bool UseParabola = true;
    bool Valid = false;
    std::vector<std::shared_ptr<AANS_Column>> ColumnList;
    double Offset = 0;
    double Angle = 0;
    int32_t NumColumnsUsed = 0;
    float ColumnPosition = 0;
    int32_t LowerColumnIndex = 0;
    int32_t UpperColumnIndex = 1;
    float ShotZ = 0;
    float ReceiverZ = 0;
    float ReceiverIndex = 0;
    int32_t ReceiverUpperIndex = 0;
    int32_t ReceiverLowerIndex = 1;
    float ReceiverUpperWeight = 1;
    float ReceiverLowerWeight = 0;
    float ReceiverSlowness = 0;
    float ReceiverTime = -9999;
    std::vector<std::shared_ptr<AANS_PathNode>> PathNodeList;
    int32_t PathNodeCount = 0;
    int32_t MaximumPathIndex = 0;
    float PathMaximumZ = 0;
    float PathMinimumZ = 0;
    std::shared_ptr<AANS_PathNode> CurrentNode;
    double CurrentX = 0;
    double CurrentZ = 0;
    double CurrentSlowness = 0;
    int32_t PathTrackSteps = 10;
    double PathTrackStepLength = 0;
    double PathTrackStepFraction = 0.1;
    std::shared_ptr<Array_Float_1D> ElevationArray;
    std::shared_ptr<Array_Float_2D> SlownessArray;

    // Above this many used columns a profile is refused: each column costs its arrays.
    static constexpr int32_t ColumnLimit = 100000;

private:
    void addColumn();
    void resetPick();
    void boundsUpdate(const AANS_PathNode& node);
    // A point offered to CurrentNode; kept when its total is strictly smaller.
    void offer(int32_t ix, int32_t iz, bool vertical, double fraction, double x, double z, double t, double s);

    bool m_laid = false;  // columns laid for the current pick
    bool m_fired = false; // the current pick was fired
};

} // namespace Velmora

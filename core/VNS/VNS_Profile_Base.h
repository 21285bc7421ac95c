#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Array_I32_2D;
class VNS_Profile_Base_Path;

// The vertical section between one shot and one receiver on which a pick is timed: columns laid
// along the straight line, each with the model's node rows and finer sample rows between them,
// named arrays on both grids, the column travel-time scheme and the traced ray path. One profile
// serves a whole run and one thread; its arrays are reused from pick to pick and only regrown
// when a longer profile needs more columns.
class VNS_Profile_Base {
public:
    VNS_Profile_Base(double spacing, int nodeCount, int subSample);
    ~VNS_Profile_Base();

    VNS_Profile_Base(const VNS_Profile_Base&) = delete;
    VNS_Profile_Base& operator=(const VNS_Profile_Base&) = delete;

    // ---- grids and arrays ---------------------------------------------------------------------
    void setSubSample(int subSample);
    void allocateMemory();
    bool setEndPoints(double x1, double y1, double x2, double y2, double spacing);
    std::shared_ptr<Array_Float_1D> data(const std::string& name);
    std::shared_ptr<Array_Float_2D> model_get(const std::string& name);
    std::shared_ptr<Array_Float_2D> sampleData(const std::string& name);
    bool model_exists(const std::string& name);
    void interpolateFromModelToSample(const std::shared_ptr<Array_Float_2D>& model,
                                      const std::shared_ptr<Array_Float_2D>& sample);
    void interpolateFromSampleToModel(const std::shared_ptr<Array_Float_2D>& model,
                                      const std::shared_ptr<Array_Float_2D>& sample);
    void anisotropy_convert_model_slowness();
    void checkStuff();
    void printRange_Sample(const std::string& name, int row);

    // ---- column travel-time scheme and ray path -----------------------------------------------
    void fireShot(float shotElevation, bool useDistanceTable, bool accurate);
    void fireShot_FirstTwoColumnsV2(bool accurate);
    void setReceiver_Z(float receiverElevation);
    // The fast-marching variant on the model grid: times into the model "Time".
    void fireShot_Kestrow(float shotElevation);
    void setReceiver_Kestrow(float receiverElevation);
    void generate_temp_paths(int unused);
    void computeSimpleError();

    // ---- self-test and placeholders -----------------------------------------------------------
    // A flat-layered test profile: node depths from Tools_VNS::depth_flat, "NodeZ" = -depth in
    // every column, one printed line per node.
    static std::shared_ptr<VNS_Profile_Base> createTestProfile(double spacing, int nodeCount, int subSample,
                                                               double totalDepth, double ratio, double length);
    // Placeholders of an anisotropic variant: the first only clears TimesValid, the second does
    // nothing.
    void fireShot_HTI(float shotElevation);
    void applyHTiToSlowness();

    // ---- state (in this order; population, sums and windows read it directly) ------------------
    std::vector<std::shared_ptr<VNS_Profile_Base_Path>> TempPaths;
    bool Valid = false;
    bool TimingOn = false;
    std::chrono::steady_clock::time_point FireStartTime;
    double ColumnSpacing = 0;
    double MaxPathDepth = 0;
    int32_t MaxPathRow = 0;
    std::shared_ptr<Array_Double_1D> wx;
    std::shared_ptr<Array_Double_1D> wy;
    std::shared_ptr<Array_Double_1D> PathZ;
    double Length = 0;
    double Azimuth = 0;
    int32_t ColumnCapacity = 500;
    int32_t MaxValidX = 0;
    int32_t NumNodeZ = 0;
    int32_t NumSampleZ = 0;
    int32_t SubSample = 1;
    std::shared_ptr<Array_I32_2D> BackRow;
    bool UseDirectTime = false;
    double DirectVelocity = 5000;
    std::shared_ptr<Array_Float_2D> WeightPrev;
    std::shared_ptr<Array_Float_2D> WeightCur;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> Data;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> ModelData;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> SampleData;
    std::shared_ptr<Array_I32_1D> SampleLowerNode;
    std::shared_ptr<Array_Float_1D> SampleLowerWeight;
    std::shared_ptr<Array_I32_1D> SampleUpperNode;
    std::shared_ptr<Array_Float_1D> SampleUpperWeight;
    int32_t ShotLowerRow = 0;
    int32_t ShotUpperRow = 0;
    double ShotLowerWeight = 0;
    double ShotUpperWeight = 0;
    bool FirstColumnsOk = false;
    bool TimesValid = false;
    double ShotDepth = 0;
    double ShotWorldZ = 0;
    double ShotSlowness = 1;
    double ReceiverWorldZ = 0;
    double ReceiverDepth = 0;
    double DirectTime = 0;
    double ReceiverTime = 999999;
    std::shared_ptr<Array_I32_1D> PathRow;
    std::shared_ptr<Array_Double_1D> DistanceTable;
    std::shared_ptr<Array_I32_1D> CornerIndex1;
    std::shared_ptr<Array_I32_1D> CornerIndex2;
    std::shared_ptr<Array_I32_1D> CornerIndex3;
    std::shared_ptr<Array_I32_1D> CornerIndex4;
    std::shared_ptr<Array_Float_1D> CornerWeight1;
    std::shared_ptr<Array_Float_1D> CornerWeight2;
    std::shared_ptr<Array_Float_1D> CornerWeight3;
    std::shared_ptr<Array_Float_1D> CornerWeight4;

private:
    // The candidate time from row j of column ix - 1 to row iz of column ix.
    float candidate(float** z, float** s, float** T, int32_t ix, int32_t iz, int32_t j, float dz, bool accurate,
                    bool useDistanceTable) const;
};

} // namespace Velmora

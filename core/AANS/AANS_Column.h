#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class AANS_Column_Parabola;
class Array_Bool_1D;
class Array_Double_1D;
class Array_Float_1D;
class CubicArrayInterpolator1D;

// One vertical line of nodes of an AANS profile (node k at MaximumZ - k * Size) with its named
// arrays and values, its place on the model grid and, once the profile fires a shot, the
// first-arrival time at each node. Times are built column by column from the predecessor: seeds
// at the predecessor's local time minima, then corner-stencil sweeps. One thread at a time.
class AANS_Column {
public:
    AANS_Column(int32_t columnIndex, int32_t nodeCountZ, float maximumZ, float size, bool fastSweep);
    ~AANS_Column();

    AANS_Column(const AANS_Column&) = delete;
    AANS_Column& operator=(const AANS_Column&) = delete;

    // ---- arrays and values --------------------------------------------------------------------
    std::shared_ptr<Array_Float_1D> data_get(const std::string& name);
    bool data_exists(const std::string& name) const;
    void computeVelocityIncrease();
    float velocity_minimum();
    float velocity_maximum();
    void vokz(float velocityTop, float gradient);

    // ---- surface ------------------------------------------------------------------------------
    void elevation_prep();
    // The same without reports: false when the surface lies outside the column (a profile
    // fill reports that once for all its columns).
    bool elevation_prep_quiet();
    bool elevation_check();
    bool elevation_printall(bool result);
    void print(const std::string& text);

    // ---- travel times -------------------------------------------------------------------------
    void setShot(float z);
    void secondColumn_fast(const std::shared_ptr<AANS_Column>& shotColumn);
    void thirdColumn_fast(const std::shared_ptr<AANS_Column>& shotColumn, const std::shared_ptr<AANS_Column>& prior);
    void updateColumn_fast(const std::shared_ptr<AANS_Column>& prior);
    void updateVert(int32_t node);
    void updateCorner(int32_t node, int32_t direction);
    void fast_prepCoeff(int32_t node);
    float fast_interpolate(float fraction) const;
    // False, with the interpolator left unprepared, when the times are too large or flat.
    bool prepTimeInterpolator();
    // Hooks every time update calls; they do nothing.
    void elevation_time() {}
    void elevation_slowness() {}

    // ---- state (in this order) ----------------------------------------------------------------
    std::shared_ptr<Array_Float_1D> VelocityArray;
    int32_t ColumnIndex = 0;
    int32_t NodeCountZ = 0;
    float MaximumZ = 0;
    float MinimumZ = 0;
    float Size = 1;
    float SizeDiagonal = 1.4142135623730951f;
    bool UseParabola = true;
    double Elevation = 0;
    double ElevationIndex = 0.01;
    int32_t UpperIndex = 0;
    int32_t LowerIndex = 1;
    std::map<std::string, double> Values;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> Arrays;
    std::shared_ptr<Array_Float_1D> Time;
    std::shared_ptr<Array_Float_1D> Slowness;
    std::shared_ptr<Array_Bool_1D> Seeded;
    std::shared_ptr<CubicArrayInterpolator1D> TimeInterpolator;
    std::shared_ptr<CubicArrayInterpolator1D> SlownessInterpolator;
    float TimeCoeff[4] = {0, 0, 0, 0};
    int32_t RayCount = 31;
    std::shared_ptr<Array_Double_1D> RayLength;
    std::shared_ptr<Array_Double_1D> RayOffset;
    bool FastSweep = false;
    std::shared_ptr<AANS_Column_Parabola> PriorTimeParabola;
    std::shared_ptr<AANS_Column_Parabola> PriorSlownessParabola;
    double X = 0;
    double Y = 0;
    bool Model_Inside = false;
    bool Model_ValidIndex = false;
    int32_t Model_IndexX0 = 0;
    int32_t Model_IndexX1 = 1;
    int32_t Model_IndexY0 = 0;
    int32_t Model_IndexY1 = 1;
    double Model_WeightX0 = 1;
    double Model_WeightX1 = 0;
    double Model_WeightY0 = 1;
    double Model_WeightY1 = 0;
    float ShotZ = 0;
    float ShotIndex = 0;
    int32_t ShotUpperIndex = 0;
    int32_t ShotLowerIndex = 1;
    float ShotUpperWeight = 1;
    float ShotLowerWeight = 0;
    float ShotSlowness = 0;

private:
    float z(int32_t k) const { return MaximumZ - k * Size; }
    // The corner sweeps above and below a window of straight-ray nodes.
    void sweepOutside(int32_t first, int32_t last);

    // The column the stencils read while an update runs (not owned).
    const AANS_Column* m_prior = nullptr;
};

} // namespace Velmora

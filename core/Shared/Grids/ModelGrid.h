#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Buffer;
class CrudeRayCoverage;
class ModelGrid_Path;
class Table;

// The rotated, regular node grid on which every refraction and tomography model lives, with
// the named node arrays the models keep on it. Node (i, j) lies at
// origin + i·s·(cos a, sin a) + j·s·(−sin a, cos a). The conversions leave their results in the
// grid's own last-conversion members, which callers read right after the call: a grid serves
// one converting thread at a time, and threaded callers give each thread its own copy.
class ModelGrid {
public:
    ModelGrid();
    // A rejected record leaves the geometry of ModelGrid() with inline and crossline 0.
    explicit ModelGrid(const std::shared_ptr<Buffer>& buffer);
    ~ModelGrid();

    ModelGrid(const ModelGrid&) = delete;
    ModelGrid& operator=(const ModelGrid&) = delete;

    // ---- geometry and conversions -------------------------------------------------------------
    void set(double originX, double originY, double spacing, double angle, int32_t nx, int32_t ny);
    // Clamps the spacing to at least 0.5 and recomputes the prepared values.
    void prepareCoordinateConversion();
    double nodeSpacingH() const { return m_nodeSpacingH; }

    // World position of node (i, j).
    double nodeX(double i, double j) const;
    double nodeY(double i, double j) const;

    // Nearest node; inside needs u > 0 and v > 0, so the first row and column count as outside.
    bool setNearestIndices(double x, double y);
    // Lower node, clamped into the grid; prints the four index lines when outside.
    bool setLowerIndices(double x, double y);
    // Cell of a world point with its four corners, bilinear weights, distances and coverage.
    bool setWorldCoords(double x, double y);

    double minimumX() const;
    double maximumX() const;
    double minimumY() const;
    double maximumY() const;
    int64_t memory() const;
    // Empty hook called by the record and file operations.
    void print(const std::string& label);

    // ---- fitting and checks -------------------------------------------------------------------
    void autofit(std::vector<std::shared_ptr<Table>>& tables);
    void checkGeometryTable(const std::shared_ptr<Table>& table);

    // ---- corner files -------------------------------------------------------------------------
    bool exportCSV(const std::string& path);
    bool importThreeCornerCSV(const std::string& path);

    // ---- record and files ---------------------------------------------------------------------
    void read(const std::string& path);
    bool save(const std::string& path);
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void serialize_no_arrays(const std::shared_ptr<Buffer>& buffer);
    void deserialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<ModelGrid> clone_no_arrays();

    // ---- named node arrays (nx × ny, [i][j] is node (i, j)) -----------------------------------
    std::shared_ptr<Array_Bool_2D> arrayBool2D_get(const std::string& name, bool defaultValue);
    std::shared_ptr<Array_Float_2D> arrayFloat2D_get(const std::string& name, float defaultValue);
    void arrayBool2D_put(const std::string& name, const std::shared_ptr<Array_Bool_2D>& array);
    void arrayFloat2D_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& array);
    void arrayFloat2D_PrintRange(const std::string& name);

    // ---- paths and ray-path coverage ----------------------------------------------------------
    bool path_create(const std::shared_ptr<ModelGrid_Path>& path, double x1, double y1, double x2, double y2);
    void rayPath_Add(double x1, double y1, double x2, double y2);
    void rayPath_Merge(const std::shared_ptr<ModelGrid>& other);
    void rayPath_AddBuffer(int32_t radius);
    void crude_cover_append(const std::shared_ptr<CrudeRayCoverage>& coverage);

    // Truncation toward zero as a conversion to int32 does, with NaN and values beyond the
    // int32 range taken to the lowest or highest int32 instead of undefined behaviour.
    static int32_t truncate(double value);

    static constexpr int32_t Magic = 19364777;
    static constexpr int32_t VersionArrays = 1001;
    static constexpr int32_t VersionOld = 1000;
    static constexpr int32_t VersionGeometry = 8888;

    // ---- geometry -----------------------------------------------------------------------------
    double m_originX = 0;
    double m_originY = 0;
    double m_nodeSpacingH = 100;
    int32_t m_inlineAtOrigin = 1000;
    int32_t m_crosslineAtOrigin = 1000;
    double m_angle = 0;
    int32_t m_nodeCountY = 2;
    int32_t m_nodeCountX = 2;

    // ---- prepared conversion values -----------------------------------------------------------
    double m_cos = 1;
    double m_sin = 0;
    double m_spacingCos = 100;
    double m_spacingSin = 0;
    double m_cosOverSpacing = 0.01;
    double m_sinOverSpacing = 0;

    // ---- last-conversion state ----------------------------------------------------------------
    bool m_inside = false;
    bool m_covered = false;
    bool m_beforeOrigin = false;
    bool m_failed = false;
    double m_worldX = 0;
    double m_worldY = 0;
    double m_floatIndexX = 0;
    double m_floatIndexY = 0;
    int32_t m_nearestIndexX = 0;
    int32_t m_nearestIndexY = 0;
    int32_t m_lowerIndexX = 0;
    int32_t m_lowerIndexY = 0;
    int32_t m_upperIndexX = 1;
    int32_t m_upperIndexY = 1;
    float m_fractionX = 0;
    float m_fractionY = 0;
    float m_weightLowX = 1;
    float m_weightLowY = 1;
    int32_t m_cornerIndexX[4] = {0, 0, 1, 1};
    int32_t m_cornerIndexY[4] = {0, 1, 0, 1};
    float m_cornerWeightX[4] = {1, 1, 0, 0};
    float m_cornerWeightY[4] = {1, 0, 1, 0};
    double m_cornerDX[4] = {0, 0, 0, 0};
    double m_cornerDY[4] = {0, 0, 0, 0};
    double m_cornerDistance[4] = {0, 0, 0, 0};
    bool m_cornerInside[4] = {false, false, false, false};
    bool m_cornerCovered[4] = {false, false, false, false};

    // ---- named arrays -------------------------------------------------------------------------
    std::map<std::string, std::shared_ptr<Array_Bool_2D>> m_arraysBool;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_arraysFloat;
    // "RayPath_Coverage", fetched on first use by the conversion and ray-path members.
    std::shared_ptr<Array_Bool_2D> m_coverage;

private:
    void fractional(double x, double y, double& u, double& v) const;
    const std::shared_ptr<Array_Bool_2D>& coverage();
    void writeGeometry(const std::shared_ptr<Buffer>& buffer, int32_t version);
};

} // namespace Velmora

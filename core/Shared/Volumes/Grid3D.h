#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Array_I32_2D;
class Bounds;
class Buffer;
class Grid3D_Cell;
class Segy;
class SegyDictionary;
class Table;

// The inline/crossline bin grid of post-stack volumes: two affine transforms between world
// (X, Y) and (inline, crossline), the bin sizes, the inline and crossline ranges and named
// arrays over the bins ([inline − inline minimum][crossline − crossline minimum]). A grid is
// made valid by create, a corner-file import or a record; a failed attempt leaves it not valid.
class Grid3D {
public:
    Grid3D();
    ~Grid3D();

    Grid3D(const Grid3D&) = delete;
    Grid3D& operator=(const Grid3D&) = delete;

    // ---- definition ---------------------------------------------------------------------------
    // North-aligned grid over the extent with two bins of margin; a bin size that is not above
    // 0 or a missing or empty range is reported and changes nothing.
    void create(double binSize, const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y);
    // Three or four corner lines (inline, crossline, X, Y), comma- or blank-separated.
    bool importCSV(const std::string& path, bool commas);

    // ---- transforms ---------------------------------------------------------------------------
    double worldX(double inlineNumber, double crossline) const;
    double worldY(double inlineNumber, double crossline) const;
    int32_t inlineAt(double x, double y) const;
    int32_t crosslineAt(double x, double y) const;

    // ---- text forms ---------------------------------------------------------------------------
    // False with a report when the file cannot be written; the flag has no effect.
    bool exportCSV(const std::string& path, bool flag);
    std::vector<std::string> description() const;

    // ---- named bin arrays ---------------------------------------------------------------------
    std::shared_ptr<Array_I32_2D> arrayInt2D_get(const std::string& name, int32_t defaultValue);
    std::shared_ptr<Array_Bool_2D> arrayBool2D_get(const std::string& name, bool defaultValue);
    std::shared_ptr<Array_Float_2D> arrayFloat2D_get(const std::string& name, float defaultValue);
    void arrayInt2D_put(const std::string& name, const std::shared_ptr<Array_I32_2D>& array);
    void arrayBool2D_put(const std::string& name, const std::shared_ptr<Array_Bool_2D>& array);
    void arrayFloat2D_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& array);
    std::vector<std::string> arrayFloat2D_list() const;

    // ---- copies, record and file --------------------------------------------------------------
    std::shared_ptr<Grid3D> clone();
    std::shared_ptr<Grid3D> clone_no_arrays();
    void save(const std::string& path);
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void serialize_no_arrays(const std::shared_ptr<Buffer>& buffer);
    void deserialize(const std::shared_ptr<Buffer>& buffer);
    // Fields 3 to 20 of the record and the counts; false when the range is empty.
    bool deserialize_base(const std::shared_ptr<Buffer>& buffer);

    // ---- bin-grid fit from trace coordinates --------------------------------------------------
    // One trace location into the cell hash; the ranges widen to include it.
    void addToHasher(int32_t inlineNumber, int32_t crossline, double value, double peak, double x, double y,
                     int32_t tagA, int32_t tagB);
    // Fits the transforms, bin sizes, "Fold" and "Valid" from the cells. Without a pair of populated
    // bins in each direction (or with a singular transform) the grid stays not valid, with one report.
    void finishedAddingHasher();
    // Every trace header of an open reader through the map ("Trace" Inline, Crossline, CdpX, CdpY).
    static std::shared_ptr<Grid3D> create_from_segy(const std::shared_ptr<Segy>& segy,
                                                    const std::shared_ptr<SegyDictionary>& dictionary);
    static std::shared_ptr<Grid3D> create_from_segy(const std::string& dictionaryPath, const std::string& segyPath);
    // Whether the point rounds into a bin within radius bins of the grid (with useFold, a populated one).
    bool coordsOK(double x, double y, int radius, bool useFold);
    // Bytes of the grid's record with its arrays.
    int64_t memory();

    static constexpr int32_t Magic = 1007709;
    static constexpr int32_t VersionArrays = 1000;
    static constexpr int32_t VersionGeometry = 2000;
    static constexpr int32_t EmptyMinimum = 2000000000;
    static constexpr int32_t EmptyMaximum = -2000000000;

    bool m_valid = false;
    std::map<std::string, std::shared_ptr<Array_Bool_2D>> m_arraysBool;
    std::map<std::string, std::shared_ptr<Array_I32_2D>> m_arraysInt;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_arraysFloat;
    double m_binSizeInline = 0;
    double m_binSizeCrossline = 0;
    double m_xPerInline = 0;
    double m_xPerCrossline = 0;
    double m_xOrigin = 0;
    double m_yPerInline = 0;
    double m_yPerCrossline = 0;
    double m_yOrigin = 0;
    double m_inlineOrigin = 0;
    double m_crosslineOrigin = 0;
    double m_inlinePerX = 0;
    double m_inlinePerY = 0;
    double m_crosslinePerX = 0;
    double m_crosslinePerY = 0;
    int32_t m_inlineMin = EmptyMinimum;
    int32_t m_inlineMax = EmptyMaximum;
    int32_t m_inlineCount = 0;
    int32_t m_crosslineMin = EmptyMinimum;
    int32_t m_crosslineMax = EmptyMaximum;
    int32_t m_crosslineCount = 0;
    // Filled by the bin-grid fit; never stored and never copied.
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Grid3D_Cell>> m_cells;
    std::vector<std::string> m_importLines;
    std::shared_ptr<Table> m_fitTable;

private:
    void writeRecord(const std::shared_ptr<Buffer>& buffer, bool arrays);
    // Counts from the ranges; false (counts 0) when a range is empty or too long for int32.
    bool setCounts();
    void clearTransforms();
};

} // namespace Velmora

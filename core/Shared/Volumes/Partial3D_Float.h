#pragma once

#include "Shared/Volumes/Partial3D_Base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Float_1D;
class Array_Float_2D;
class Bounds;
class Buffer;
class RecordStream;

// A float volume of m_length1 x m_length2 columns of m_length3 samples in which only the valid
// columns take memory. Worker threads of one job share a volume: the column tests, inserts and
// extracts lock it, so columns may be created while other threads test and read; the direct
// sample access (get, put, add) and the whole-volume operations do not, and run while no other
// thread changes the volume. Sizes never change after construction.
class Partial3D_Float : public Partial3D_Base {
public:
    Partial3D_Float(int32_t length1, int32_t length2, int32_t length3);
    explicit Partial3D_Float(const std::shared_ptr<Buffer>& buffer);

    static std::shared_ptr<Partial3D_Float> instance(int32_t length1, int32_t length2, int32_t length3);
    static std::shared_ptr<Partial3D_Float> instance(const std::shared_ptr<Buffer>& buffer);

    // The interface, in its slot order
    int32_t size1() override { return m_length1; }
    int32_t size2() override { return m_length2; }
    int32_t size3() override { return m_length3; }
    void serialize(const std::shared_ptr<Buffer>& buffer) override;
    bool valid(int32_t i, int32_t j) override;
    bool valid_radius(int32_t i, int32_t j, int32_t ri, int32_t rj) override;
    void insert(int32_t i, int32_t j, const float* values) override;
    bool extract(int32_t i, int32_t j, float* out) override;
    bool extract_double(int32_t i, int32_t j, double* out) override;
    void insert_double(int32_t i, int32_t j, const double* values) override;
    void extractPlane1(int32_t i, const std::shared_ptr<Array_Float_2D>& plane,
                       const std::shared_ptr<Array_Bool_1D>& mask, float fill) override;
    void extractPlane2(int32_t j, const std::shared_ptr<Array_Float_2D>& plane,
                       const std::shared_ptr<Array_Bool_1D>& mask, float fill) override;
    void extractPlane3(int32_t k, const std::shared_ptr<Array_Float_2D>& plane,
                       const std::shared_ptr<Array_Bool_2D>& mask, float fill) override;
    void export_to_disk(const std::string& folder, int32_t chunk) override;
    // The same, telling written before each file of the folder is written and once all are, with
    // the files written so far and how many the folder takes: a count per file, never per column.
    void export_to_disk(const std::string& folder, int32_t chunk,
                        const std::function<void(int64_t written, int64_t files)>& written);
    virtual ~Partial3D_Float();

    // Records and copies
    // The sizes a volume record at position declares, read without moving the cursor; false
    // when no record head (magic and the three sizes) lies there. A caller that knows what sizes
    // its volumes have checks them here, before the reader makes a column table of those sizes.
    static bool record_sizes(Buffer& buffer, uint64_t position, int32_t& n1, int32_t& n2, int32_t& n3);
    // The record serialize writes, at a buffer's cursor or straight into a streamed save.
    void serializeTo(Buffer& out);
    void serializeTo(RecordStream& out);
    void serialize_int16(const std::shared_ptr<Buffer>& buffer);
    void save(const std::string& path);
    std::shared_ptr<Partial3D_Float> clone();
    std::shared_ptr<Partial3D_Float> subset(int32_t i0, int32_t j0, int32_t count1, int32_t count2);
    std::shared_ptr<Partial3D_Float> clone_vertical_decimation(int32_t d);

    // Direct sample access, unlocked
    float* get(int32_t i, int32_t j);
    // Every absent column (i, j) inside the volume for which wanted(i, j) holds, made zero-filled
    // at once in one block that the system gives as zeros on first touch: a new volume of many
    // columns that are never written costs no pass over their memory.
    void createZeroColumns(const std::function<bool(int32_t i, int32_t j)>& wanted);
    float get(int32_t i, int32_t j, int32_t k);
    void put(int32_t i, int32_t j, int32_t k, float v);
    void add(int32_t i, int32_t j, int32_t k, float v);
    float add_alloc(int32_t i, int32_t j, int32_t k, float v);
    void add(int32_t i, int32_t j, const float* values);
    float min(int32_t i, int32_t j, float fallback);
    float max(int32_t i, int32_t j, float fallback);
    float get_fractionalIndex(int32_t i, int32_t j, float x);
    // A column's sample at fractional index x as get_fractionalIndex reads it, each sample taken
    // through value() first (the velocity of a slowness, say).
    template <typename Value>
    static float fractionalSample(const float* c, int32_t length, float x, Value&& value)
    {
        if (x <= 0)
            return value(c[0]);
        // Also NaN and values too large for an index: the last sample.
        if (!(x < static_cast<float>(length)))
            return value(c[length - 1]);
        const int32_t n = static_cast<int32_t>(x);
        if (n + 1 < length - 1) {
            const float w = static_cast<float>(n + 1) - x;
            return (1 - w) * value(c[n + 1]) + w * value(c[n]);
        }
        return value(c[length - 1]);
    }
    // Drops the column: freed when it was allocated alone, forgotten when it lies in a block
    // read from a record (freed with the volume). Never free a column through m_pData.
    void remove(int32_t i, int32_t j);

    // Sizes and the compact copy
    int64_t memory();
    std::shared_ptr<Bounds> dataRange();
    int64_t sizeC();
    float* createC();
    int64_t* getCIndices();
    int64_t validCount();

    // Smoothing and gap filling
    void smooth(int32_t a, float ignored);
    void smooth(int32_t a, float ignored, const std::shared_ptr<Array_Float_2D>& weight, bool square);
    void smooth_hz(int32_t a, int32_t b);
    void smooth_hzw(int32_t a, int32_t b, const std::shared_ptr<Partial3D_Float>& weight);
    void interpolate(const std::shared_ptr<Array_Bool_2D>& known);

    // Cell-wise operations with another volume of the same grid
    void blend(const std::shared_ptr<Partial3D_Float>& a, const std::shared_ptr<Partial3D_Float>& w);
    void add_sparse(const std::shared_ptr<Partial3D_Float>& a, float x);
    void add_sparse_both_valid(const std::shared_ptr<Partial3D_Float>& a, float x);
    void min_sparse(const std::shared_ptr<Partial3D_Float>& a);
    void max_sparse(const std::shared_ptr<Partial3D_Float>& a);
    void copy_sparse(const std::shared_ptr<Partial3D_Float>& a);

    // Profiles
    void setFromArray1D(const std::shared_ptr<Array_Float_1D>& profile);
    void insert(const std::shared_ptr<Array_Float_1D>& profile);
    void insert(const std::shared_ptr<Array_Float_1D>& values, const std::shared_ptr<Array_Bool_1D>& mask);
    void constrainUsingArray1D(const std::shared_ptr<Array_Float_1D>& profile, float p);

    // Values
    void limit(float lo, float hi);
    void clip(float lo, float hi);
    void clear(float value);
    void clear(float a, float b);
    void clear(int32_t i, int32_t j, float a, float b);
    void clear_index3(int32_t k, float value);
    void put_index3(int32_t k, float value);
    void scalar(int32_t k1, float f1, int32_t k2, float f2);
    void noise(float sigma, float lo, float hi);
    void conversion_SlownessVel();
    // The "Velocity" conversion of one slowness: 1000 / s above 1e-5, else s itself (NaN too).
    static float velocityOf(float s) { return s > 1e-5f ? 1000 / s : s; }

    // Diagnostics
    void checkForCrap(const std::string& label, float replacement);
    void print_mid_point(const std::string& label);
    void printRanges(const std::string& label);

    // The normal deviates of noise(): the minimal-standard generator (16807, 2^31 - 1, state 1),
    // uniforms from two of its outputs and the polar method, written out so that the noise is
    // the same with every standard library.
    class NormalDeviates {
    public:
        int64_t next();
        double uniform();
        double deviate();

    private:
        int64_t m_state = 1;
        double m_saved = 0;
        bool m_hasSaved = false;
    };

    static constexpr int32_t Magic = 288651;
    static constexpr int32_t Version = 1001;
    static constexpr int32_t VersionInt16 = 1002;
    static constexpr int32_t VersionFloats = 1000;
    static constexpr int32_t ExportMagic = 53535626;
    static constexpr int32_t ExportVersion = 1000;

    std::recursive_mutex m_mutex;
    float*** m_pData = nullptr;
    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    int32_t m_length3 = 1;
    std::shared_ptr<Array_Float_1D> m_work;
    bool m_cIndexCreated = false;
    std::vector<int64_t> m_cIndex;

private:
    std::vector<std::pair<float*, uint64_t>> m_slabs;

    void allocate(int32_t length1, int32_t length2, int32_t length3);
    void release();
    // Columns read from a record share blocks that only destruction frees.
    float* slab(uint64_t floats);
    bool inSlab(const float* c) const;
    void readRecord(const std::shared_ptr<Buffer>& buffer);
    bool inside(int32_t i, int32_t j) const { return i >= 0 && j >= 0 && i < m_length1 && j < m_length2; }
    // The column, created zero-filled when absent; the caller has checked the position.
    float* column(int32_t i, int32_t j);
    uint64_t recordSize(int32_t version);
    // The record subset(i0, j0, count1, count2) would write, without making the copy, into a
    // Buffer or a RecordStream.
    template <typename Out>
    void serializeWindow(Out& out, int32_t i0, int32_t j0, int32_t count1, int32_t count2);
    // Whether a profile or mask of this length serves m_length3 values.
    bool fitsLength3(uint64_t length) const;
    // Whether the other volume's columns have this volume's length (reported when not).
    bool sameDepth(const std::shared_ptr<Partial3D_Float>& other, int32_t line);
    template <typename Rule>
    void combine(const std::shared_ptr<Partial3D_Float>& a, bool skipMissing, Rule rule);
    template <typename Op>
    void forEachSample(Op op);
    template <typename T>
    void insertColumn(int32_t i, int32_t j, const T* values);
    // The sample's address, or null after reporting a position outside the volume or an absent column.
    float* presentSample(int32_t i, int32_t j, int32_t k);
    // The plane of columns at a fixed i (alongJ, rows indexed by j) or a fixed j (rows by i).
    void extractColumnPlane(int32_t fixed, bool alongJ, const std::shared_ptr<Array_Float_2D>& plane,
                            const std::shared_ptr<Array_Bool_1D>& mask, float fill);
};

} // namespace Velmora

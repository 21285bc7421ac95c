#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Float_2D;
class Partial3D_Float;

// Read access to a float partial volume exported to a folder: a block of columns from the chunk
// files it overlaps, or one plane from its precomputed file, without loading the volume. A
// folder whose description cannot be read gives sizes 0, and every later read gives null.
// Several threads may read planes of one folder at a time. A plane is read straight into its
// grid's rows; the rows of a plane released are kept (one plane's worth) for the next read.
class Partial3D_Disk {
public:
    explicit Partial3D_Disk(const std::string& folder);
    ~Partial3D_Disk();

    Partial3D_Disk(const Partial3D_Disk&) = delete;
    Partial3D_Disk& operator=(const Partial3D_Disk&) = delete;

    // The stored columns of the window (index limits inclusive, clamped to the volume) in a
    // volume of the full sizes, marked as a block of that window. Null unless the window spans
    // at least two indexes on each axis.
    std::shared_ptr<Partial3D_Float> chunk(int32_t i0, int32_t i1, int32_t j0, int32_t j1);

    // One plane; the flags receive which of its columns exist. Null, flags untouched, for flags
    // of the wrong shape (or a third-axis index outside the volume), and for a missing or
    // damaged plane file.
    std::shared_ptr<Array_Float_2D> plane_1(int32_t i, const std::shared_ptr<Array_Bool_1D>& flags);
    std::shared_ptr<Array_Float_2D> plane_2(int32_t j, const std::shared_ptr<Array_Bool_1D>& flags);
    std::shared_ptr<Array_Float_2D> plane_3(int32_t k, const std::shared_ptr<Array_Bool_2D>& flags);

    std::recursive_mutex m_mutex;
    std::string m_folder;
    int32_t m_length1 = 0;
    int32_t m_length2 = 0;
    int32_t m_length3 = 0;
    int32_t m_chunk = 50;
    std::shared_ptr<Array_Bool_2D> m_valid;

    // The rows kept for the next plane; shared with the planes given out, which hand their rows
    // back when released, also after the reader is gone.
    struct RowPool;

private:
    void readDescription();
    std::shared_ptr<Array_Float_2D> readPlane(const std::string& name, int32_t length1, int32_t length2);

    std::shared_ptr<RowPool> m_rowPool;
};

} // namespace Velmora

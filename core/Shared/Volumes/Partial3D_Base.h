#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Float_2D;
class Buffer;

// The interface of a volume of N1 x N2 columns of N3 values in which only some columns exist.
// It also keeps one cached plane per axis for the map and section views, and the window of a
// volume that holds only a block of a stored one. Volumes live in shared pointers of their
// concrete type: the destructor is protected and not virtual, so deleting through this
// interface does not compile, while a converted shared pointer still destroys the whole volume.
class Partial3D_Base {
public:
    Partial3D_Base();

    Partial3D_Base(const Partial3D_Base&) = delete;
    Partial3D_Base& operator=(const Partial3D_Base&) = delete;

    virtual int32_t size1() = 0;
    virtual int32_t size2() = 0;
    virtual int32_t size3() = 0;
    virtual void serialize(const std::shared_ptr<Buffer>& buffer) = 0;
    virtual bool valid(int32_t i, int32_t j) = 0;
    virtual bool valid_radius(int32_t i, int32_t j, int32_t ri, int32_t rj) = 0;
    virtual void insert(int32_t i, int32_t j, const float* values) = 0;
    virtual bool extract(int32_t i, int32_t j, float* out) = 0;
    virtual bool extract_double(int32_t i, int32_t j, double* out) = 0;
    virtual void insert_double(int32_t i, int32_t j, const double* values) = 0;
    virtual void extractPlane1(int32_t i, const std::shared_ptr<Array_Float_2D>& plane,
                               const std::shared_ptr<Array_Bool_1D>& mask,
                               float fill) = 0;
    virtual void extractPlane2(int32_t j, const std::shared_ptr<Array_Float_2D>& plane,
                               const std::shared_ptr<Array_Bool_1D>& mask,
                               float fill) = 0;
    virtual void extractPlane3(int32_t k, const std::shared_ptr<Array_Float_2D>& plane,
                               const std::shared_ptr<Array_Bool_2D>& mask,
                               float fill) = 0;
    virtual void export_to_disk(const std::string& folder, int32_t chunk) = 0;

    // Fill the cached plane of one axis (absent columns read 0 with a false flag). False, and
    // nothing touched, for an index outside the volume. The arrays are created on first use and
    // refilled in place afterwards, so every holder of them sees the latest plane.
    bool plane1_prep(int32_t i);
    bool plane2_prep(int32_t j);
    bool plane3_prep(int32_t k);

    // Plane caches: N2 x N3 at a fixed i, N1 x N3 at a fixed j, N1 x N2 at a fixed k.
    std::shared_ptr<Array_Float_2D> m_plane1;
    std::shared_ptr<Array_Bool_1D> m_plane1_valid;
    std::shared_ptr<Array_Float_2D> m_plane2;
    std::shared_ptr<Array_Bool_1D> m_plane2_valid;
    std::shared_ptr<Array_Float_2D> m_plane3;
    std::shared_ptr<Array_Bool_2D> m_plane3_valid;

    // Block window: set when the volume holds only the columns of this window (both ends
    // included) of a stored volume.
    bool m_block = false;
    int32_t m_block_i0 = 0;
    int32_t m_block_i1 = 0;
    int32_t m_block_j0 = 0;
    int32_t m_block_j1 = 0;

protected:
    ~Partial3D_Base();
};

} // namespace Velmora

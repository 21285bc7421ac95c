/*
 * Declares a float volume whose storage, index checks and record reading come from a base
 * templated on the class itself, while the class adds arithmetic between volumes, smoothing and
 * sampling. A volume may exist without storage.
 */
#pragma once

#include "Shared/Arrays/Array_3D_Storage.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace Velmora {

// Forward declarations are enough here, as these types appear only inside shared_ptr parameters
// and results.
class Array_Float_1D;
class Array_Float_2D;

// Dense volume of floats indexed (i, j, k); see Array_3D_Storage for the layout.
class Array_Float_3D : public Array_3D_Storage<Array_Float_3D, float> {
public:
    // Gives an array without storage; clone() starts from it when the source has none.
    Array_Float_3D();
    Array_Float_3D(int32_t size1, int32_t size2, int32_t size3);
    explicit Array_Float_3D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Float_3D();

    static std::shared_ptr<Array_Float_3D> instance(const std::shared_ptr<Buffer>& buffer);

    void add(int32_t i, int32_t j, int32_t k, float value);

    bool interpolate(double x, double y, const std::shared_ptr<Array_Float_1D>& out);
    std::shared_ptr<Array_Float_2D> getFixed3(int32_t k);
    void smoothH(int32_t halfWidth);
    void force_increase(float factor);

    void copy_from(const std::shared_ptr<Array_Float_3D>& other);
    void add(const std::shared_ptr<Array_Float_3D>& other, float weight);
    void divide(const std::shared_ptr<Array_Float_3D>& other, float floor);

    std::shared_ptr<Array_Float_3D> clone();

    static constexpr int32_t Magic = 110099;

private:
    // Lets the base reach the private constants below through its template argument.
    friend class Array_3D_Storage<Array_Float_3D, float>;
    static constexpr const char* Name = "Array_Float_3D";
    static constexpr float RangeStart = std::numeric_limits<float>::infinity();

    // Its body is in the .cpp file, so it can be instantiated only there.
    template <typename Both, typename Lacking>
    void eachCellWith(const std::shared_ptr<Array_Float_3D>& other, Both both, Lacking lacking);
};

} // namespace Velmora

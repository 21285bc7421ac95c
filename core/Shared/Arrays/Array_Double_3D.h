/*
 * Declares a volume of doubles as a thin layer over Array_3D_Storage, which receives this class as
 * a template argument and does the storage work.
 */
#pragma once

#include "Shared/Arrays/Array_3D_Storage.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;
class Array_Double_2D;

// Dense volume of doubles indexed (i, j, k), laid out as Array_Float_3D.
class Array_Double_3D : public Array_3D_Storage<Array_Double_3D, double> {
public:
    Array_Double_3D();
    Array_Double_3D(int32_t size1, int32_t size2, int32_t size3);
    explicit Array_Double_3D(const std::shared_ptr<Buffer>& buffer);
    virtual ~Array_Double_3D();

    bool interpolate(double x, double y, const std::shared_ptr<Array_Double_1D>& out);
    std::shared_ptr<Array_Double_2D> getFixed3(int32_t k);

    void add(const std::shared_ptr<Array_Double_3D>& other);

    static constexpr int32_t Magic = 110099;

private:
    // Lets the base template reach the private constants below.
    friend class Array_3D_Storage<Array_Double_3D, double>;
    static constexpr const char* Name = "Array_Double_3D";
    static constexpr double RangeStart = 1e40;
};

} // namespace Velmora

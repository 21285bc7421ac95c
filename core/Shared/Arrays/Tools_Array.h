#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Bool_1D;
class Array_Float_1D;
class Array_Float_2D;

// Weight curves (distance-indexed kernels for the smoothings and gap filling) and the
// amplitude envelope of a trace. An object keeps its envelope work arrays between calls, so
// traces of equal length reuse them; one object serves one thread at a time.
class Tools_Array {
public:
    Tools_Array();
    ~Tools_Array();

    static std::shared_ptr<Array_Float_1D> decay(uint64_t length, uint64_t extra);
    static std::shared_ptr<Array_Float_1D> decay_exp(uint64_t length, uint64_t extra, float floor);
    static std::shared_ptr<Array_Float_1D> decay_min(uint64_t length, uint64_t extra, float floor);
    static std::shared_ptr<Array_Float_2D> decay2d(int32_t size, float floor);

    std::shared_ptr<Array_Float_1D> envelope(const std::shared_ptr<Array_Float_1D>& array, bool squared);

    std::shared_ptr<Array_Float_1D> m_absolute;
    std::shared_ptr<Array_Float_1D> m_envelope;
    std::shared_ptr<Array_Bool_1D> m_isPeak;
};

} // namespace Velmora

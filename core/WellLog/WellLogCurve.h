#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class Bounds;

// One logged curve of a LAS file: a value per depth sample, -9999 and not valid where none was read.
class WellLogCurve {
public:
    WellLogCurve(int32_t sampleCount, const std::string& name, const std::string& units, const std::string& data,
                 const std::string& description);

    // Widens the bounds by every valid value.
    void range(const std::shared_ptr<Bounds>& bounds) const;

    std::string Name;
    std::string Units;
    std::string Data;
    std::string Description;
    std::shared_ptr<Array_Double_1D> Values;
    std::shared_ptr<Array_Bool_1D> ValueValid;
};

} // namespace Velmora

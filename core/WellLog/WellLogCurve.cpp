/*
 * Sets up a curve as two parallel arrays of equal length, values and validity flags, all absent
 * until the parser fills them.
 */
#include "WellLog/WellLogCurve.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"

#include <algorithm>

namespace Velmora {

WellLogCurve::WellLogCurve(int32_t sampleCount, const std::string& name, const std::string& units,
                           const std::string& data, const std::string& description)
    : Name(name), Units(units), Data(data), Description(description)
{
    // A negative count becomes 0 here; cast unclamped, -1 would ask for a huge array.
    const auto n = static_cast<uint64_t>(std::max(sampleCount, 0));
    Values = Array_Double_1D::instance(n);
    Values->clear(-9999.0);
    ValueValid = std::make_shared<Array_Bool_1D>(n);
    ValueValid->clear(false);
}

void WellLogCurve::range(const std::shared_ptr<Bounds>& bounds) const
{
    if (!bounds)
        return;
    const auto n = static_cast<int32_t>(std::min(Values->length(), ValueValid->length()));
    // The flag decides, not the value: absent samples still hold -9999 and would drag the minimum
    // down.
    for (int32_t i = 0; i < n; ++i)
        if (ValueValid->get(i))
            bounds->expand(Values->get(i));
}

} // namespace Velmora

/*
 * Finds or creates the eight headers in a gather's dictionary and keeps their indices, so that
 * traces can be filled by slot instead of by name. prep() has to run before append(), which writes
 * through the stored indices.
 */
#include "SWI/SWI_HeaderSlots.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

namespace Velmora {

int32_t SWI_HeaderSlots::prep(const std::shared_ptr<Gather>& gather)
{
    m_slot.fill(-9999);
    if (!gather || !gather->m_dictionary)
        return 0;
    // The rows follow the Slot enum: row 6, the trace offset, is Slot Offset.
    static const char* const names[Count][2] = {
        {"Shot", "Easting"},    {"Shot", "Northing"},    {"Shot", "Elevation"}, {"Station", "Easting"},
        {"Station", "Northing"}, {"Station", "Elevation"}, {"Trace", "Offset"},   {"Trace", "Azimuth"}};
    int32_t created = 0;
    for (int32_t i = 0; i < Count; ++i) {
        // Existence is asked first, because index() creates a missing header. A dictionary with
        // only the two Trace headers gives 6.
        created += gather->m_dictionary->exists(names[i][0], names[i][1]) ? 0 : 1;
        m_slot[static_cast<size_t>(i)] = gather->m_dictionary->index(names[i][0], names[i][1], DataType::Float64);
    }
    return created;
}

bool SWI_HeaderSlots::prepStored(const std::shared_ptr<Gather>& gather, const char* source)
{
    const int32_t created = prep(gather);
    // An empty gather may lack the headers, and a null one passes too.
    if (created == 0 || !gather || gather->traceCount() == 0)
        return true;
    Errors::handle("gather without its surface-wave headers", __LINE__, source);
    return false;
}

void SWI_HeaderSlots::append(Gather& gather, const std::array<double, Count>& values,
                             const std::shared_ptr<Array_Float_1D>& samples, float time0) const
{
    auto trace = gather.appendTrace();
    // Without samples the trace keeps those it was made with.
    if (samples)
        trace->m_samples->copy_from(samples);
    // The trace keeps the instant of its first sample, so that its windows draw shot time.
    trace->m_initialTime0 = time0;
    for (size_t i = 0; i < values.size(); ++i)
        trace->putHeader_Double(m_slot[i], values[i]);
}

} // namespace Velmora

#include "Refraction/MoveoutTrendData.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/ArrayInterpolator1D.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/KeyNames.h"
#include "Shared/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {

const char* const kSource = "Refraction/moveouttrenddata";

} // namespace

MoveoutTrendData::MoveoutTrendData() = default;

MoveoutTrendData::MoveoutTrendData(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer || record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic)
        return;
    if (buffer->getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const int32_t count = record_bytesLeft(*buffer) >= 4 ? buffer->getInt32() : -1;
    // A location record takes at least its magic and version.
    if (count < 0 || !record_fits(*buffer, count, 8)) {
        Errors::handle("Bad length", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        m_locations.push_back(std::make_shared<MoveoutTrendData_Location>(buffer));
    if (!m_locations.empty())
        m_current = m_locations.front();
}

MoveoutTrendData::~MoveoutTrendData() = default;

void MoveoutTrendData::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
}

int MoveoutTrendData::numValid() const
{
    return static_cast<int>(std::count_if(m_locations.begin(), m_locations.end(),
                                          [](const auto& l) { return l && !l->m_offsets.empty(); }));
}

double MoveoutTrendData::getTime(double x, double y, double offset, double azimuth) const
{
    double sum = 0, total = 0;
    for (const auto& l : m_locations) {
        if (!l || l->m_offsets.empty())
            continue;
        const double w = 1000 / ((x - l->m_x) * (x - l->m_x) + (y - l->m_y) * (y - l->m_y) + 1000);
        sum += w * l->getTime(offset, azimuth);
        total += w;
    }
    return total > 0 ? sum / total : -9999;
}

void MoveoutTrendData::createWindowedGather(std::shared_ptr<Gather> gather, double windowStart, double sampleInterval,
                                            int sampleCount)
{
    if (!gather || numValid() == 0)
        return;
    GatherDictionary& names = *gather->m_dictionary;
    std::vector<int32_t> pickSlots;
    for (const auto& entry : names.m_list)
        if (entry && entry->m_tableName == WG::Trace && entry->m_columnName.rfind("Pick", 0) == 0)
            pickSlots.push_back(entry->m_index);
    auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(sampleCount, 0)));
    CubicArrayInterpolator1D interpolator;
    const int32_t back3 = names.index(WG::Trace, WG::Pick_Back3, 6);
    Gather_Iterator it(gather);
    while (it.next()) {
        const auto& trace = it.m_trace;
        if (!trace || !trace->m_samples)
            continue;
        const double t = getTime(it.m_midX, it.m_midY, it.m_distance, it.m_azimuth);
        interpolator.prepareInput(trace->m_samples, static_cast<float>(-t), trace->m_sampleInterval);
        interpolator.interpolate(output, static_cast<float>(windowStart), static_cast<float>(sampleInterval));
        trace->insertArray(output);
        for (const int32_t slot : pickSlots) {
            const double value = trace->getHeader_Double(slot);
            trace->putHeader_Double(slot, value > 10 ? value - t - windowStart : -9999);
        }
        trace->putHeader_Double(back3, t + windowStart);
        trace->flag_put("PickModified", true);
        trace->m_initialTime0 = 0;
    }
}

} // namespace Velmora

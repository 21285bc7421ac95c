/*
 * Turns stored polylines into profiles with evenly spaced bins and fills them in one pass over the
 * merge's gathers. The polylines are decoded from a byte buffer, each becomes one profile through
 * the shared ProfileGeneration, and gatherPass then offers the gathers to all of them with the bin
 * radius. Bins have to be prepared before that pass starts.
 */
#include "Job/Stack/GenerateProfileUsingLines.h"

#include "Job/Stack/ProfileGeneration.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Stack/Profile.h"

namespace Velmora {

GenerateProfileUsingLines::GenerateProfileUsingLines(bool flag)
    : Job_Base(flag)
{
}

std::vector<std::vector<std::pair<double, double>>> GenerateProfileUsingLines::polylines(const std::shared_ptr<Buffer>& buffer)
{
    std::vector<std::vector<std::pair<double, double>>> lines;
    if (!buffer)
        return lines;
    Buffer& b = *buffer;
    // Reading moves the buffer's own position, so it is rewound here and a second call decodes the
    // same lines again.
    b.m_position = 0;
    auto left = [&b] { return b.length() >= b.m_position ? b.length() - b.m_position : 0; };
    if (left() < 4)
        return lines;
    const int32_t count = b.getInt32();
    for (int32_t k = 0; k < count; ++k) {
        if (left() < 4)
            break;
        const int32_t points = b.getInt32();
        // A point takes 16 bytes, two doubles. The count is widened to 64 bits before multiplying
        // so that a huge value cannot overflow. With 40 bytes left, a count of 3 needs 48, so this
        // line is dropped whole and the lines read before it are still returned.
        if (points < 0 || static_cast<uint64_t>(points) * 16 > left())
            break;
        std::vector<std::pair<double, double>> line;
        for (int32_t p = 0; p < points; ++p) {
            const double x = b.getDouble();
            const double y = b.getDouble();
            line.emplace_back(x, y);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void GenerateProfileUsingLines::run()
{
    ProfileGeneration generation;
    if (!generation.open(*this))
        return;
    const auto axis = ProfileGeneration::timeAxis(*m_options, "m_leTime0", "m_leMaxTime", "m_leDigi");
    const double spacing = m_options->value_getDouble_Range("m_le_bin_spacing", 200.0, 10.0, 1000.0);
    const double radius = m_options->value_getDouble_Range("m_le_bin_radius", 100.0, 10.0, 1000.0);

    // Without the buffer the list is empty: no profile is made, yet the gather pass below still
    // runs through the table.
    const auto lines = m_options->buffer_exists("Profiles") ? polylines(m_options->buffer_get("Profiles"))
                                                            : std::vector<std::vector<std::pair<double, double>>>{};
    for (const auto& line : lines) {
        auto profile = generation.newProfile(axis);
        if (profile)
            profile->prepareBins_Points(line, generation.m_grid, spacing);
    }
    generation.gatherPass(*this, "GenerateProfileUsingLines", [&](const std::shared_ptr<Gather>& gather) {
        for (const auto& profile : generation.m_profiles)
            profile->appendGather(gather, radius);
    });
}

} // namespace Velmora

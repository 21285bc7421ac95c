#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;
class SWI_Pick;

// The picked dispersion curves of one shot, kept sorted by mode and frequency after every add.
// interpolate leaves its answer in the m_interp… members, which callers read after testing
// m_interpValid.
class SWI_PickList {
public:
    SWI_PickList() = default;
    explicit SWI_PickList(int64_t shotId) : m_shotId(shotId) {}

    // A new pick replaces any pick of the same mode less than 0.002 Hz away.
    void add(int mode, double frequency, double velocity);
    // Erases the picks of the mode whose frequency differs by less than the tolerance.
    void remove(int mode, double frequency, double tolerance);
    void clear(int mode);
    void sort();
    // Velocity of the mode at the frequency, linear between neighbouring picks and extrapolated
    // from the two end picks outside them.
    void interpolate(int mode, double frequency);

    // Weighted picks of neighbouring shots: contributions closer than 0.25 Hz to a pick of the
    // mode join it; finish turns the sums into velocities and sorts.
    void spatial_interpolation_add(double weight, int mode, double frequency, double velocity);
    void spatial_interpolation_finish();

    // The pick-list layout: shot id, pick count, the pick records. The reader checks the count
    // against the bytes left; a count that does not fit reads no picks and returns false.
    // A damaged pick is reported once per list, or once per file through damageReported.
    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    bool read(const std::shared_ptr<Buffer>& buffer);
    bool read(const std::shared_ptr<Buffer>& buffer, bool& damageReported);

    int64_t m_shotId = 0;
    std::vector<std::shared_ptr<SWI_Pick>> m_picks;

    // ---- interpolation result ----------------------------------------------------------------
    bool m_interpValid = false;
    // The frequency lay strictly between the mode's first and last pick.
    bool m_interpInside = false;
    // Hertz beyond the end pick; 0 inside.
    double m_interpDistance = 0;
    int32_t m_interpMode = 0;
    double m_interpFrequency = 0;
    double m_interpVelocity = 0;
    double m_interpWeight = 0;
};

} // namespace Velmora

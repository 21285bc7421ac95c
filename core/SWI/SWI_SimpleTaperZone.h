#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// The taper zone of one shot: the velocity and time of its fast and of its slow boundary, which
// the surface-wave windows draw and edit. A velocity not above 10 counts as an unset boundary.
class SWI_SimpleTaperZone {
public:
    explicit SWI_SimpleTaperZone(int64_t shotId = 0) : ShotID(shotId) {}
    // Reads one zone; a version other than 1000 leaves the defaults (ShotID 0) and reads no more.
    explicit SWI_SimpleTaperZone(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    static constexpr int32_t Version = 1000;
    // Version, id and four doubles.
    static constexpr uint64_t RecordBytes = 4 + 8 + 32;

    int64_t ShotID = 0;
    double FastVelocity = -9999.0;
    double FastTime = 0.0;
    double SlowVelocity = -9999.0;
    double SlowTime = 0.0;
    // False after a record of another version.
    bool Valid = true;
};

} // namespace Velmora

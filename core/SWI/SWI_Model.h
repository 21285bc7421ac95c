#pragma once

#include "SWI/SWI_Model_Navigate.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Buffer;
class DataStore;
class Line;
class SWI_Inversion_Results_Collection;
struct SWI_Model_Line_Interpolation;
class SWI_PickList;
class SWI_Shot_Gather;
class SWI_SimpleTaperZone;

// One surface-wave project folder: the shot gathers extracted for surface-wave analysis, the
// dispersion picks and the taper zone of each shot, and the results of inversion runs. Opening
// loads gathers, picks and zones into memory; the windows work on one active shot, save picks
// and zones back (each file replaced whole by a rename, so a reader in another process never
// sees half of it; a file found damaged when read is first kept aside as "<name>.damaged-<date>")
// and open inversion results by run name. Mutex guards Gathers, PickLists and
// TaperZones for shot_gather and the saves, which the batch inversion job's workers and the
// window timer call concurrently; the other operations run on the window thread. The windows of
// one process talk through the Messages store and the signal message().
class SWI_Model : public QObject {
    Q_OBJECT
public:
    SWI_Model(const std::string& name, const std::string& path);
    ~SWI_Model() override;

    SWI_Model(const SWI_Model&) = delete;
    SWI_Model& operator=(const SWI_Model&) = delete;

    // ---- project folder ----------------------------------------------------------------------
    // The stored gather, not a copy; null with "bad id" for an unknown shot.
    std::shared_ptr<SWI_Shot_Gather> shot_gather(int64_t id);
    void pick_save();
    void taper_save();
    // The bytes pick_save and taper_save would write now, so that a window can tell whether
    // anything changed since it last read or wrote the files.
    std::vector<unsigned char> pick_bytes();
    std::vector<unsigned char> taper_bytes();
    bool export_csv(const std::string& file);
    // The results of an inversion run, read once and cached; null for a missing run or a name
    // that cannot be a file name.
    std::shared_ptr<SWI_Inversion_Results_Collection> irc(const std::string& runName);
    void map_check_consistency();

    // ---- active shot and navigation ----------------------------------------------------------
    void select_active_using_midpoint_location(double x, double y, bool onlyPicked);
    void select_active_supergather_using_midpoint_location(double x, double y, double radius, bool onlyPicked);
    void active_navigate(SWI_Model_Navigate direction, bool skipPicked, bool onlyPicked, bool supergather,
                         double radius);
    void confirm_pick_list(int64_t id);
    void confirm_taper_zone(int64_t id);

    // ---- spatial interpolation ---------------------------------------------------------------
    void interpolate_pick_list(double x, double y);
    double interpolate(double x, double y, int32_t mode, double frequency, double tolerance, bool excludeNear);
    // 0 for a null line or a frequency count below 1, else 3.
    int32_t line_interpolate(const std::shared_ptr<Line>& line, double fmin, double fmax, int32_t frequencyCount,
                             double spacing);

    // Keys of the Messages store.
    inline static const std::string PhaseVelocity = "PhaseVelocity";
    inline static const std::string Frequency = "Frequency";
    inline static const std::string Message = "Message";
    // The frequency band the dispersion image is computed over, set by the picking windows.
    inline static const std::string MinimumFrequency = "MinimumFrequency";
    inline static const std::string MaximumFrequency = "MaximumFrequency";

    std::recursive_mutex Mutex;
    std::string Name;
    std::string Path;
    std::string m_units = "Feet";
    std::shared_ptr<DataStore> Description;
    std::string DescriptionPath;
    std::map<int64_t, std::shared_ptr<SWI_Shot_Gather>> Gathers;
    std::map<int64_t, std::shared_ptr<SWI_PickList>> PickLists;
    std::map<int64_t, std::shared_ptr<SWI_SimpleTaperZone>> TaperZones;
    int64_t ActiveID = -9999;
    std::shared_ptr<SWI_Shot_Gather> ActiveGather;
    std::shared_ptr<SWI_PickList> ActivePickList;
    std::shared_ptr<SWI_SimpleTaperZone> ActiveTaperZone;
    // The active gather after the main window's offset window, stream and balancing: what the
    // surface-wave windows show and the dispersion image is computed from.
    std::shared_ptr<SWI_Shot_Gather> ProcessedGather;
    std::shared_ptr<SWI_PickList> InterpolatedPickList;
    double InterpX = 0;
    double InterpY = 0;
    std::map<int32_t, std::shared_ptr<SWI_Model_Line_Interpolation>> LineInterpolations;
    std::shared_ptr<Line> InterpolationLine;
    double TaperX = 0;
    double TaperY = 0;
    int32_t InterpTaper_FastCount = 0;
    double InterpTaper_FastVelocity = -9999.0;
    double InterpTaper_FastTime = 0.0;
    int32_t InterpTaper_SlowCount = 0;
    double InterpTaper_SlowVelocity = -9999.0;
    double InterpTaper_SlowTime = 200.0;
    double VelocityX = 0;
    double VelocityY = 0;
    double VelocityFrequency = 0;
    double VelocityTolerance = 0;
    double VelocityResult = -999.0;
    int32_t VelocityCount = 0;
    bool VelocityValid = false;
    double Conversion = 1.0;
    double XMin = 1e20;
    double XMax = -1e20;
    double YMin = 1e20;
    double YMax = -1e20;
    std::map<std::string, std::shared_ptr<SWI_Inversion_Results_Collection>> ResultsCache;
    std::shared_ptr<DataStore> Messages;

    // ---- kept for the surface-wave windows and the batch job ----------------------------------
    // The locations the batch inversion job fills.
    std::vector<std::shared_ptr<SWI_PickList>> Locations;
    bool ApplyTaper = false;
    std::shared_ptr<Line> ProfileLine;
    // The predicted dispersion curves of the inversion window's last solution, by mode: points
    // (frequency, phase velocity) for the frequency-velocity display and (frequency, wavenumber)
    // for the frequency-wavenumber display, in project units. The inversion window fills and
    // clears them; the dispersion windows draw them in the mode colours.
    std::map<int32_t, std::vector<std::pair<double, double>>> PredictedCurvesFV;
    std::map<int32_t, std::vector<std::pair<double, double>>> PredictedCurvesFK;
    int32_t RangeMinimum1 = 1000000000;
    int32_t RangeMaximum1 = -1000000000;
    int32_t RangeMinimum2 = 1000000000;
    int32_t RangeMaximum2 = -1000000000;

signals:
    void message();

private:
    void readDescription();
    void readGathers();
    // The file's items after its version 1000 and a count that fits the bytes; null otherwise.
    std::shared_ptr<Buffer> openCounted(const std::string& name, uint64_t itemBytes, bool print, int32_t& count);
    // Reports a file whose counted records end before its last bytes.
    static void reportUnread(const Buffer& buffer, const std::string& name);
    void readTaperZones();
    void readPickLists();
    // A pick or taper file that was reported damaged when read: its bytes as read, which no save
    // may replace before they are kept aside.
    struct DamagedFile {
        bool damaged = false;
        bool refusalReported = false;
        std::vector<unsigned char> bytes;
    };
    // Marks the file damaged when reading it made a report (reports before this read: before).
    void noteDamage(const std::string& name, int64_t before, DamagedFile& file);
    // Before a save over a damaged file: keeps its bytes as "<name>.damaged-<date>" and says so.
    // False when they cannot be kept: then nothing may be written over them.
    bool keepDamaged(const std::string& name, DamagedFile& file);
    std::shared_ptr<Buffer> pickBuffer();
    std::shared_ptr<Buffer> taperBuffer();
    void activate(int64_t id);
    // The shot nearest to (x, y) among those whose lists hold picks (onlyPicked) or all; -9999
    // when none.
    int64_t nearestShot(double x, double y, bool onlyPicked);
    bool hasPicks(int64_t id) const;
    void mergeNeighbours(double radius);

    // Under Mutex once the project is open.
    DamagedFile m_damagedPicks;
    DamagedFile m_damagedTaper;
};

} // namespace Velmora

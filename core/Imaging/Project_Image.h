#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Grid3D;
class Image_Gather_Manager;
class Image_Stack_Manager;
class Image_Velocity_Manager;

// One image project: the folder "Images/<name>" under the data root with its bin grid
// ("/grid.csv"), its information store ("/info.bin") and the volumes under "Stacks",
// "Velocities" and "Gathers". It lists the volumes (only folders holding a "/store.bin"), hands
// out one cached manager per volume, clones velocities and imports post-stack and velocity
// SEG-Y files. Every operation but units_put takes the recursive mutex; an import takes it only
// to read the grid and units and to put its volume in place, so that a window may list and open
// volumes while a worker imports. Names that become folder names are checked and refused with a
// report. A
// damaged "/info.bin" refuses the project (m_refusal says so): it then has no folder, lists
// nothing and writes nothing. The two signals carry map clicks between the windows of one process.
class Project_Image : public QObject {
    Q_OBJECT

public:
    Project_Image(const std::string& root, const std::string& name);
    ~Project_Image() override;

    static std::shared_ptr<Project_Image> instance(const std::string& root, const std::string& name);

    // ---- folders and lists ----------------------------------------------------------------------
    // The project folder's sub-folder, made when missing; empty when the project has no folder.
    std::string path_sub(const std::string& sub);
    std::vector<std::string> stack_list();
    std::vector<std::string> velocity_list();
    std::vector<std::string> gather_list();
    // The volume folder, made when missing (the imports and jobs write there); empty, after a
    // report, for a name that cannot be a folder name.
    std::string stack_path(const std::string& name);
    std::string velocity_path(const std::string& name);
    std::string gather_path(const std::string& name);

    // ---- managers -------------------------------------------------------------------------------
    // The cached manager of the volume; null, with a printed line, when the volume has no
    // "/store.bin" (nothing is created or cached then).
    std::shared_ptr<Image_Stack_Manager> stack(const std::string& name);
    std::shared_ptr<Image_Velocity_Manager> velocity(const std::string& name);
    std::shared_ptr<Image_Gather_Manager> gather(const std::string& name);

    // ---- volumes --------------------------------------------------------------------------------
    // Copies a velocity volume under a new name with a new "DateCreated"; a source without a
    // store, or a target equal to the source, is refused. A cached target manager stays as it was.
    void velocity_clone(const std::string& source, const std::string& target);

    // What an import tells the thread that waits for it: counts read while it runs (any thread),
    // and at its end the bins it filled or why it put nothing in place.
    struct SegyImportRun {
        std::atomic<int64_t> tracesRead{0};
        // The file's trace count, once it is open.
        std::atomic<int64_t> traceCount{0};
        int64_t binsFilled = 0;
        std::string failure;
    };
    // The imports build the volume's folder under a hidden name beside it and put it in place
    // whole (replacing a volume of that name in one step): a reader, and a kill meanwhile, find
    // the volume that stood there or the new one. False, with run->failure saying why and the
    // project as it was, when the name, the project, the file or a write fails.
    bool stack_import_segy(const std::string& segyFile, const std::string& mapFile, const std::string& units,
                           const std::string& stackName, double sample0, double sampleInterval,
                           SegyImportRun* run = nullptr);
    bool velocity_import_segy(const std::string& segyFile, const std::string& mapFile, const std::string& units,
                              const std::string& velocityName, double sample0, double sampleInterval,
                              int decimation, SegyImportRun* run = nullptr);
    // "Meters" when the argument is exactly that, else "Feet"; saved to "/info.bin".
    void units_put(const std::string& units);

    // ---- state ----------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;
    std::string m_name;
    std::string m_root;
    std::string m_folder;
    std::shared_ptr<Grid3D> m_grid;
    std::shared_ptr<DataStore> m_info;
    std::string m_infoPath;
    // Why the project was refused ("" when it was opened).
    std::string m_refusal;
    std::map<std::string, std::shared_ptr<Image_Velocity_Manager>> m_velocities;
    std::map<std::string, std::shared_ptr<Image_Stack_Manager>> m_stacks;
    std::map<std::string, std::shared_ptr<Image_Gather_Manager>> m_gathers;

signals:
    void mouse_move_map(double x, double y);
    void mouse_click_map(double x, double y);

private:
    std::vector<std::string> volumeList(const char* kind);
    std::string volumePath(const char* kind, const std::string& name, bool create);
    // The volume folder of an existing volume (one holding "/store.bin"); empty, after a printed
    // line naming the kind, otherwise.
    std::string existingVolume(const char* kind, const char* label, const std::string& name);
    // The imports: stacks (decimation 0, extra headers kept) and velocities (decimation >= 1).
    bool importSegy(bool velocity, const std::string& segyFile, const std::string& mapFile, const std::string& units,
                    const std::string& volumeName, double sample0, double sampleInterval, int decimation,
                    SegyImportRun& run);
    // The folder built under a hidden name put in place of the volume's (a volume there is
    // replaced in one step, then removed); false with why.
    bool installVolume(const char* kind, const std::string& name, const std::string& built, std::string& why);
};

} // namespace Velmora

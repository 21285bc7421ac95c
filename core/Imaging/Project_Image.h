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
// SEG-Y files. Every operation but units_put takes the recursive mutex; an import or a clone
// takes it only to read what it starts from and to put its volume in place, so that a window may
// list and open volumes while a worker imports. Names that become folder names are checked and refused with a
// report. A
// damaged "/info.bin" refuses the project (m_refusal says so): it then has no folder, lists
// nothing and writes nothing. What killed imports and jobs left beside the volumes is removed at
// every opening and import (never a live run's). The two map signals carry map clicks between
// the windows of one process; volume_changed tells them a volume they may show was put in place.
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

    // ---- gather sets built by a job ---------------------------------------------------------------
    // A new empty folder under a hidden name beside the gather set's place, in which a job builds
    // the set whole before gather_install puts it there (a kill meanwhile leaves what the next
    // opening removes); what dead runs left beside the sets is removed first. "" with why when the
    // name or the project is refused or the folder cannot be made.
    std::string gather_build(const std::string& name, std::string& why);
    // Puts the folder built by gather_build in place of the set of that name, as the imports put
    // their volumes (a set there is replaced in one step); false with why, the built folder kept.
    bool gather_install(const std::string& name, const std::string& built, std::string& why);

    // ---- managers -------------------------------------------------------------------------------
    // The cached manager of the volume; null, with a printed line, when the volume has no
    // "/store.bin" (nothing is created or cached then). A manager whose volume was replaced since
    // it was opened (by this program or another) is dropped and the new volume opened.
    std::shared_ptr<Image_Stack_Manager> stack(const std::string& name);
    std::shared_ptr<Image_Velocity_Manager> velocity(const std::string& name);
    std::shared_ptr<Image_Gather_Manager> gather(const std::string& name);

    // ---- volumes --------------------------------------------------------------------------------
    // What a clone tells the thread that waits for it: the files copied (any thread), and at its
    // end why it put nothing in place.
    struct CloneRun {
        std::atomic<int64_t> filesCopied{0};
        std::atomic<int64_t> fileCount{0};
        std::string failure;
    };
    // Marks the clone of velocity source as target as running, unless a work of this object
    // writes either volume now (an import): then null, with busy naming that volume ("velocity v").
    std::shared_ptr<void> velocity_cloneMark(const std::string& source, const std::string& target,
                                             std::string& busy);
    // Copies a velocity volume under a new name with a new "DateCreated", built under a hidden
    // name beside its place and put there whole as an import puts its volume (a volume of that
    // name is replaced in one step; its cached manager is dropped and volume_changed sent). Given
    // no mark, it takes one (velocity_cloneMark) and is refused as that refuses. A source without
    // a store, a target equal to the source or a bad name is refused with a report. False, with
    // run->failure saying why and the project as it was, when refused or when a read or write
    // fails or the source is replaced while it is copied.
    bool velocity_clone(const std::string& source, const std::string& target, CloneRun* run = nullptr,
                        std::shared_ptr<void> mark = nullptr);

    // What an import tells the thread that waits for it: counts read while it runs (any thread),
    // and at its end the bins it filled or why it put nothing in place.
    struct SegyImportRun {
        // Set by the caller: the trace inside which the file ends as its user was told before
        // asking to replace the volume of that name (0: the file was whole). A file cut anywhere
        // else replaces no volume: the one that stands there is kept.
        int64_t cutTraceAgreed = 0;
        std::atomic<int64_t> tracesRead{0};
        // The file's trace count (whole traces), once it is open.
        std::atomic<int64_t> traceCount{0};
        // Every trace is read; the volume's files are being written: of how many, how many so far
        // (told file by file, 0 of 0 until the volume's own files begin).
        std::atomic<bool> writing{false};
        std::atomic<int64_t> filesWritten{0};
        std::atomic<int64_t> fileCount{0};
        int64_t binsFilled = 0;
        // Where a cut file ends and what of it was read (Segy::cutTraceReport), "" for a whole one.
        std::string cut;
        std::string failure;
    };
    // The imports build the volume's folder under a hidden name beside it and put it in place
    // whole (replacing a volume of that name in one step): a reader, and a kill meanwhile, find
    // the volume that stood there or the new one. A file that ends inside a trace gives its whole
    // traces and says so in run->cut; it replaces a volume only as run->cutTraceAgreed allows.
    // False, with run->failure saying why and the project as it was, when the name, the project,
    // the file or a write fails.
    bool stack_import_segy(const std::string& segyFile, const std::string& mapFile, const std::string& units,
                           const std::string& stackName, double sample0, double sampleInterval,
                           SegyImportRun* run = nullptr);
    bool velocity_import_segy(const std::string& segyFile, const std::string& mapFile, const std::string& units,
                              const std::string& velocityName, double sample0, double sampleInterval,
                              int decimation, SegyImportRun* run = nullptr);
    // "Meters" when the argument is exactly that, else "Feet"; saved to "/info.bin".
    void units_put(const std::string& units);
    // The works of this object that write volumes now, as a window greyed meanwhile says what it
    // waits for ("the import of stack s1 into this project"), "" when none. Never waits for one.
    std::string importing();
    // Whether a work of this object writes the volume ("stack s1", "velocity v") now.
    bool importing(const std::string& volume);
    // Marks a work that writes the volume ("stack s1") as running until the mark is let go; said
    // is what it is told as ("" for "the import of <volume> into this project"). The imports mark
    // themselves; a window that greys itself for one marks it first, so that what is greyed with
    // it says at once what it waits for. The mark may outlive the project.
    std::shared_ptr<void> importMark(const std::string& volume, const std::string& said = std::string());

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
    // A volume of the kind ("Stacks", "Velocities") was put in place under the name, new or in
    // place of the one there: a window that shows it reads it again. Sent from the importing
    // thread, so that a window hears it queued on its own.
    void volume_changed(const QString& kind, const QString& name);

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
    // A new empty folder under a hidden name beside the volume's place in the container; "" with why.
    static std::string buildFolder(const std::string& container, const std::string& name, std::string& why);
    // The folder built under a hidden name put in place of the volume's (a volume there is
    // replaced in one step, then removed); false with why.
    bool installVolume(const char* kind, const std::string& name, const std::string& built, std::string& why);
    // Removes what dead runs left in the volume containers (those that exist).
    void removeDeadLeftovers();

    // The works marked as running: the volume each writes and what it is told as; shared with
    // the marks, which may outlive the project.
    struct Imports {
        struct Mark {
            std::string volume;
            std::string said;
        };
        std::mutex mutex;
        std::vector<Mark> running;
    };
    // The mark of one entry, already in the list, let go when the last copy goes.
    std::shared_ptr<void> markHandle(const Imports::Mark& entry);
    std::shared_ptr<Imports> m_imports = std::make_shared<Imports>();
};

} // namespace Velmora

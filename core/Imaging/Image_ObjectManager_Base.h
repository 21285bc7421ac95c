#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_1D;
class Array_Bool_2D;
class Array_Float_2D;
class DataStore;
class Gather;
class Grid3D;
class Partial3D_Base;
class Partial3D_Disk;
class Partial3D_Float;

// One stack or velocity volume of an image project: its folder with the bin grid ("/grid.bin"),
// the settings store ("/store.bin") and the named 3-D arrays under "Arrays", stored as record
// files (storage method 0) or as folders in disk form (method 1). The grid and store are read
// once; disk arrays are opened on first use and kept. A folder whose store is missing or
// damaged is reported once and gives a manager without arrays. Every array operation takes the
// recursive mutex, so one manager may be shared by threads.
class Image_ObjectManager_Base {
public:
    Image_ObjectManager_Base(const std::string& folder, const std::string& name);
    ~Image_ObjectManager_Base();

    Image_ObjectManager_Base(const Image_ObjectManager_Base&) = delete;
    Image_ObjectManager_Base& operator=(const Image_ObjectManager_Base&) = delete;

    // Whether the volume folder is another one than this manager read (an import put a new volume
    // in its place, or it is gone): what the manager holds of it no longer describes its files.
    bool replaced() const;

    // ---- folders and listings -----------------------------------------------------------------
    std::string path_sub(const std::string& sub);
    std::string path_arrays();
    std::vector<std::string> array_list();
    bool array_exists(const std::string& name);
    // The distinct parts before the first "_" of the array names, in order of first appearance.
    std::vector<std::string> array_unique_prefix();

    // ---- disk arrays --------------------------------------------------------------------------
    bool data_disk_exists(const std::string& name);
    // The array opened for random access, cached; null when it does not exist (nothing cached).
    std::shared_ptr<Partial3D_Disk> data_disk(const std::string& name);
    // Writes the volume in disk form; a shape other than the volume's is reported ("BAd sizes").
    void data_disk_add(const std::string& name, const std::shared_ptr<Partial3D_Float>& volume);
    // The array, made from the template's valid columns filled with value when missing.
    std::shared_ptr<Partial3D_Disk> data_disk_clone(const std::string& name, const std::string& templateName,
                                                    float value);

    // ---- slices (storage method 1 only; null otherwise) ----------------------------------------
    std::shared_ptr<Array_Float_2D> plane_i(const std::string& name, int32_t inlineNumber,
                                            const std::shared_ptr<Array_Bool_1D>& mask);
    std::shared_ptr<Array_Float_2D> plane_c(const std::string& name, int32_t crosslineNumber,
                                            const std::shared_ptr<Array_Bool_1D>& mask);
    std::shared_ptr<Array_Float_2D> plane_z(const std::string& name, int32_t sampleIndex,
                                            const std::shared_ptr<Array_Bool_2D>& mask);

    // ---- saving and display -------------------------------------------------------------------
    void array_save(const std::string& name, const std::shared_ptr<Partial3D_Base>& array);
    void array_save(const std::string& name);
    // Copies the array's section into the extra arrays of a gather along one inline or crossline.
    void gather_background(const std::shared_ptr<Gather>& gather, const std::string& name);
    int64_t memory();
    // Kept for their callers; they change nothing.
    void array_smooth(const std::string& name, int32_t a, int32_t b);
    void array_smooth(const std::string& name, const std::string& target, int32_t a, int32_t b);
    void array_copy(const std::string& source, const std::string& target);

    // ---- state --------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;
    std::string m_name;
    std::string m_folder;
    std::shared_ptr<Grid3D> m_grid;
    std::string m_gridPath;
    std::shared_ptr<DataStore> m_store;
    std::string m_storePath;
    double m_sample0 = 0;
    double m_sampleInterval = 0;
    int32_t m_lengthZ = 0;
    int32_t m_storageMethod = 0;
    // Arrays a user of the manager keeps in memory; the manager never adds to it.
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_arrays;
    std::map<std::string, std::shared_ptr<Partial3D_Disk>> m_disk;

    // A storage method under which no array exists: the one of a folder without a usable store.
    static constexpr int32_t NoStorage = -1;

private:
    // The folder read, as its device and inode: a volume put in its place is another folder.
    uint64_t m_folderDevice = 0;
    uint64_t m_folderInode = 0;

protected:
    // The array's path inside "Arrays"; empty, after a report, for a name that cannot be a file name.
    std::string arrayPath(const std::string& name);
    // The disk array that slices come from: only under storage method 1.
    std::shared_ptr<Partial3D_Disk> sliceSource(const std::string& name);
};

} // namespace Velmora

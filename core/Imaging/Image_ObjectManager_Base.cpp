/*
 * Manages the named sample volumes of one project folder: it reads the grid and the settings once,
 * then lists, opens, slices and saves arrays under "Arrays". m_storageMethod steers nearly
 * everything: 0 keeps an array as one serialized file, 1 keeps it as a folder read through
 * Partial3D_Disk, and other values turn listing, saving and slicing off. Names become paths
 * through arrayPath, and opened disk arrays are shared through the m_disk cache. The mutex is
 * recursive because locked methods call one another, as array_save by name calls the overload that
 * takes the array.
 */
#include "Imaging/Image_ObjectManager_Base.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <sys/stat.h>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_objectmanager_base";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

} // namespace

Image_ObjectManager_Base::Image_ObjectManager_Base(const std::string& folder, const std::string& name)
    : m_name(name)
    , m_folder(folder)
    , m_grid(std::make_shared<Grid3D>())
    , m_gridPath(folder + "/grid.bin")
    , m_storePath(folder + "/store.bin")
{
    // Taken before the files are read: a replacement meanwhile shows as one.
    struct stat st {};
    // Device and inode together identify the folder itself rather than its path, which a new
    // folder could take over; replaced() compares against them.
    if (::stat(m_folder.c_str(), &st) == 0) {
        m_folderDevice = st.st_dev;
        m_folderInode = st.st_ino;
    }
    auto buffer = fs().buffer_read_file(m_gridPath);
    // Deserializing reads from the buffer's current position, so it is set to the start first.
    buffer->m_position = 0;
    m_grid->deserialize(buffer);

    // A missing or damaged store leaves a manager without arrays instead of ending the process:
    // the lists of a project may still offer a folder whose import never finished.
    bool damaged = false;
    // The flag separates an unreadable store from an absent one, and here it only changes the
    // wording of the report. Both cases go on with an empty store.
    m_store = fs().dataStore_readChecked(m_storePath, damaged);
    if (!m_store) {
        Errors::handle(std::string(damaged ? "damaged" : "no") + " volume store " + m_storePath, __LINE__, kSource);
        m_store = DataStore::instance();
        m_storageMethod = NoStorage;
        return;
    }
    m_store->printContents("Image_ObjectManager_Base::Image_ObjectManager_Base ", false);
    m_lengthZ = m_store->value_getInt32("ArrayLengthZ", 0);
    m_sample0 = m_store->value_getDouble("Sample0", 0);
    m_sampleInterval = m_store->value_getDouble("SampleInterval", 0);
    // A store without this key counts as method 0, one file per array.
    m_storageMethod = m_store->value_getInt32("IOM_StorageMethod", 0);
}

Image_ObjectManager_Base::~Image_ObjectManager_Base() = default;

// Notices a folder that was deleted, or deleted and created again under the same path. Changes to
// files inside the same folder do not count, since its inode stays the same. A folder that cannot
// be queried counts as replaced.
bool Image_ObjectManager_Base::replaced() const
{
    struct stat st {};
    if (::stat(m_folder.c_str(), &st) != 0)
        return true;
    return st.st_dev != m_folderDevice || st.st_ino != m_folderInode;
}

// ---- folders and listings ---------------------------------------------------------------------

std::string Image_ObjectManager_Base::path_sub(const std::string& sub)
{
    // Held across the test and the creation, so two threads using this manager cannot both find
    // the folder absent and create it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string path = m_folder + "/" + sub;
    if (!fs().path_exists(path))
        fs().path_create(path);
    return path;
}

// Creates the folder when it is absent, so even a mere listing or existence test can leave an
// empty "Arrays" folder behind.
std::string Image_ObjectManager_Base::path_arrays()
{
    return path_sub("Arrays");
}

// An invalid name is reported and gives an empty path. Callers that go on to use the path have to
// test for that before they touch the disk.
std::string Image_ObjectManager_Base::arrayPath(const std::string& name)
{
    if (!QuandorFileSystem::name_valid(name)) {
        Errors::handle("bad array name \"" + name + "\"", __LINE__, kSource);
        return {};
    }
    return path_arrays() + "/" + name;
}

std::vector<std::string> Image_ObjectManager_Base::array_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_storageMethod == 0)
        return fs().files_standard(path_arrays(), "");
    if (m_storageMethod == 1)
        return fs().subdirs(path_arrays());
    return {};
}

bool Image_ObjectManager_Base::array_exists(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_storageMethod != 0 && m_storageMethod != 1)
        return false;
    const std::string path = arrayPath(name);
    if (path.empty())
        return false;
    // An empty file does not count as an array, so a file that was created but never filled is
    // treated as absent.
    if (m_storageMethod == 0)
        return fs().file_exists(path) && fs().file_length(path) > 0;
    return fs().path_exists(path);
}

// Gives the part before the first underscore, once per prefix and in listing order. Names without
// an underscore add nothing: "Vel_A", "Vel_B" and "Dip" give just "Vel".
std::vector<std::string> Image_ObjectManager_Base::array_unique_prefix()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> prefixes;
    for (const auto& name : array_list()) {
        std::vector<std::string> parts;
        Tools_Strings::splitChar(name, parts, '_');
        if (parts.size() < 2)
            continue;
        if (std::find(prefixes.begin(), prefixes.end(), parts[0]) == prefixes.end())
            prefixes.push_back(parts[0]);
    }
    return prefixes;
}

// ---- disk arrays --------------------------------------------------------------------------------

bool Image_ObjectManager_Base::data_disk_exists(const std::string& name)
{
    const std::string path = arrayPath(name);
    return !path.empty() && fs().path_exists(path);
}

std::shared_ptr<Partial3D_Disk> Image_ObjectManager_Base::data_disk(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A cached array is returned without looking at the disk again, and its callers share one
    // object.
    auto cached = m_disk.find(name);
    if (cached != m_disk.end())
        return cached->second;
    if (!array_exists(name)) {
        Errors::printLine("Image_ObjectManager_Base::data_disk array_exists ERROR " + name);
        return nullptr;
    }
    const std::string path = arrayPath(name);
    if (!fs().path_exists(path)) {
        Errors::printLine("Image_ObjectManager_Base::data_disk path_exists ERROR " + name);
        return nullptr;
    }
    auto disk = std::make_shared<Partial3D_Disk>(path);
    m_disk[name] = disk;
    return disk;
}

// Writes the volume into the array's folder, creating it if needed. m_disk is left alone, so an
// array that was opened earlier keeps its object.
void Image_ObjectManager_Base::data_disk_add(const std::string& name, const std::shared_ptr<Partial3D_Float>& volume)
{
    if (!volume)
        return;
    // Slices are addressed with this manager's grid and sample count, so a volume of another shape
    // is reported and not written.
    if (volume->size1() != m_grid->m_inlineCount || volume->size2() != m_grid->m_crosslineCount
        || volume->size3() != m_lengthZ) {
        Errors::handle("BAd sizes", __LINE__, kSource);
        return;
    }
    const std::string folder = arrayPath(name);
    if (folder.empty())
        return;
    if (!fs().path_exists(folder))
        fs().path_create(folder);
    volume->export_to_disk(folder, 50);
}

// Makes an array that holds one value wherever the template has data and has nothing inserted
// elsewhere. Null means the template could not be opened or the result was not there to open
// afterwards.
std::shared_ptr<Partial3D_Disk> Image_ObjectManager_Base::data_disk_clone(const std::string& name,
                                                                          const std::string& templateName, float value)
{
    // An existing array wins: it is returned as it is, and neither the template nor the value is
    // used.
    if (data_disk_exists(name))
        return data_disk(name);
    auto source = data_disk(templateName);
    if (!source || !source->m_valid)
        return nullptr;
    auto volume = Partial3D_Float::instance(source->m_length1, source->m_length2, source->m_length3);
    // One column filled with the value serves each position, as the value does not vary.
    auto column = Array_Float_1D::instance(static_cast<uint64_t>(source->m_length3));
    column->clear(value);
    for (int32_t i = 0; i < source->m_length1; ++i)
        for (int32_t c = 0; c < source->m_length2; ++c)
            if (source->m_valid->get(i, c))
                volume->insert(i, c, column->m_data);
    data_disk_add(name, volume);
    // Opening the array again is also the check on the write. If data_disk_add refused the sizes,
    // no folder was made and the result is null.
    return data_disk(name);
}

// ---- slices -------------------------------------------------------------------------------------

std::shared_ptr<Partial3D_Disk> Image_ObjectManager_Base::sliceSource(const std::string& name)
{
    // Slices come from folder storage only; with other methods the null makes the plane methods
    // return null too.
    return m_storageMethod == 1 ? data_disk(name) : nullptr;
}

std::shared_ptr<Array_Float_2D> Image_ObjectManager_Base::plane_i(const std::string& name, int32_t inlineNumber,
                                                                  const std::shared_ptr<Array_Bool_1D>& mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto disk = sliceSource(name);
    if (!disk)
        return nullptr;
    // Turns a line number into a 0-based index and holds it inside the grid. With a first inline
    // of 100 and 50 inlines, 120 gives 20, 175 gives 49 and 90 gives 0. The inner max keeps the
    // upper bound from falling below 0 on an empty grid, which std::clamp does not allow.
    const int32_t index = std::clamp(inlineNumber - m_grid->m_inlineMin, 0, std::max(0, m_grid->m_inlineCount - 1));
    return disk->plane_1(index, mask);
}

std::shared_ptr<Array_Float_2D> Image_ObjectManager_Base::plane_c(const std::string& name, int32_t crosslineNumber,
                                                                  const std::shared_ptr<Array_Bool_1D>& mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto disk = sliceSource(name);
    if (!disk)
        return nullptr;
    const int32_t index =
        std::clamp(crosslineNumber - m_grid->m_crosslineMin, 0, std::max(0, m_grid->m_crosslineCount - 1));
    return disk->plane_2(index, mask);
}

std::shared_ptr<Array_Float_2D> Image_ObjectManager_Base::plane_z(const std::string& name, int32_t sampleIndex,
                                                                  const std::shared_ptr<Array_Bool_2D>& mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto disk = sliceSource(name);
    if (!disk)
        return nullptr;
    // Takes a 0-based sample index, not a depth, so no first value is subtracted before it is
    // limited to the volume.
    return disk->plane_3(std::clamp(sampleIndex, 0, std::max(0, m_lengthZ - 1)), mask);
}

// ---- saving and display -------------------------------------------------------------------------

void Image_ObjectManager_Base::array_save(const std::string& name, const std::shared_ptr<Partial3D_Base>& array)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!array || (m_storageMethod != 0 && m_storageMethod != 1))
        return;
    const std::string path = arrayPath(name);
    if (path.empty())
        return;
    // Method 0 serializes the whole array into memory and writes it as one file; method 1 exports
    // it into a folder of its own.
    if (m_storageMethod == 0) {
        auto buffer = Buffer::instance(100);
        array->serialize(buffer);
        fs().buffer_save(path, buffer, true);
        return;
    }
    if (!fs().path_exists(path))
        fs().path_create(path);
    array->export_to_disk(path, 50);
}

// Saves an array held in m_arrays under this name. It does nothing for a name that is not held, or
// under folder storage.
void Image_ObjectManager_Base::array_save(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_storageMethod != 0)
        return;
    auto held = m_arrays.find(name);
    if (held != m_arrays.end())
        array_save(name, held->second);
}

// Puts the matching column of the named array beside each trace, as an extra array of the same
// name. This works for gathers that lie along one crossline or one inline, because a single
// section then covers them; other gathers get nothing.
void Image_ObjectManager_Base::gather_background(const std::shared_ptr<Gather>& gather, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather || gather->traceCount() == 0)
        return;
    Errors::printLine("Image_Velocity_Manager::gather_background not ok " + name);
    if (!array_exists(name)) {
        Errors::printLine("Image_Velocity_Manager::gather_background not ok " + name);
        return;
    }
    const int32_t slotCrossline = gather->m_dictionary->index_if_exists("Trace", "Crossline");
    const int32_t slotInline = gather->m_dictionary->index_if_exists("Trace", "Inline");
    if (slotCrossline < 0 || slotInline < 0)
        return;
    const bool oneCrossline = Tools_Gather::confirmHeaderSame_Int64(gather, "Trace", "Crossline", false);
    const bool oneInline = Tools_Gather::confirmHeaderSame_Int64(gather, "Trace", "Inline", false);

    // Copies section row (the trace's position along the section) into each trace's extra array.
    auto fill = [&](const std::shared_ptr<Array_Float_2D>& section, const std::shared_ptr<Array_Bool_1D>& mask,
                    int32_t slot, int32_t first) {
        if (!section)
            return;
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            const int64_t row = trace->getHeader_Int64(slot) - first;
            // Skipped before extra_get, so a trace outside the grid or without data gets no
            // zero-filled extra array from this pass.
            if (row < 0 || row >= section->m_length1 || !mask->get(static_cast<int32_t>(row)))
                continue;
            auto extra = trace->extra_get(name);
            // Lengths may differ, and only the shared part is copied. With 800 section samples and
            // 1000 in the extra array, the last 200 stay zero.
            extra->clear(0.0f);
            const int64_t n = std::min<int64_t>(section->m_length2, static_cast<int64_t>(extra->m_length));
            std::copy_n(section->m_data[row], n, extra->m_data);
        }
    };
    if (oneCrossline) {
        const auto cline = static_cast<int32_t>(gather->getTrace(0, false)->getHeader_Int64(slotCrossline));
        auto mask = Array_Bool_1D::instance(static_cast<uint64_t>(std::max(1, m_grid->m_inlineCount)));
        // Rows of a crossline section are inlines, so the inline header places each trace. The
        // mask is filled by plane_c before fill starts to read it.
        fill(plane_c(name, cline, mask), mask, slotInline, m_grid->m_inlineMin);
    }
    // Not an else: a gather at a single location passes both tests, and this pass then writes over
    // the first.
    if (oneInline) {
        const auto iline = static_cast<int32_t>(gather->getTrace(0, false)->getHeader_Int64(slotInline));
        auto mask = Array_Bool_1D::instance(static_cast<uint64_t>(std::max(1, m_grid->m_crosslineCount)));
        fill(plane_i(name, iline, mask), mask, slotCrossline, m_grid->m_crosslineMin);
    }
}

// Counts the grid and the arrays held in m_arrays; disk arrays opened through m_disk are not
// included.
int64_t Image_ObjectManager_Base::memory()
{
    int64_t bytes = m_grid->memory();
    for (const auto& [name, array] : m_arrays)
        bytes += array->memory();
    return bytes;
}

// Smoothing and copying are no-ops in this class: held arrays and files stay as they are.
void Image_ObjectManager_Base::array_smooth(const std::string&, int32_t, int32_t)
{
}

void Image_ObjectManager_Base::array_smooth(const std::string&, const std::string&, int32_t, int32_t)
{
}

void Image_ObjectManager_Base::array_copy(const std::string&, const std::string&)
{
}

} // namespace Velmora

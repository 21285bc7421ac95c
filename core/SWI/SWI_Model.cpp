#include "SWI/SWI_Model.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model_Line_Interpolation.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Gather.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/LocalTime.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Geometry/Line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <sstream>
#include <unistd.h>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_model";
// The head of a shot-gather record and the magic and version of its gather record.
constexpr uint64_t MinimumGatherBytes = 8 + 8 + 2 + 32 + 8;
// Shot id and pick count of a list.
constexpr uint64_t MinimumListBytes = 12;
} // namespace

SWI_Model::SWI_Model(const std::string& name, const std::string& path)
    : Name(name), Path(path), InterpolatedPickList(std::make_shared<SWI_PickList>()), Messages(DataStore::instance())
{
    DescriptionPath = Path + "/" + WG::DescriptionFile;
    readDescription();
    m_units = Description->value_get(WG::Units, WG::Feet);
    std::cout << "SWI_Model::SWI_Model " << " m_units " << m_units << std::endl;
    Conversion = m_units == "Feet" ? 3.2808 : 1.0;
    readGathers();
    for (const auto& [id, g] : Gathers) {
        XMin = std::min(XMin, g->m_midpointEasting);
        XMax = std::max(XMax, g->m_midpointEasting);
        YMin = std::min(YMin, g->m_midpointNorthing);
        YMax = std::max(YMax, g->m_midpointNorthing);
    }
    readTaperZones();
    readPickLists();
    map_check_consistency();
}

SWI_Model::~SWI_Model() = default;

void SWI_Model::readDescription()
{
    auto& fs = QuandorFileSystem::singleton();
    auto fresh = [&] {
        Description = DataStore::instance();
        Description->value_put("Name", Name);
        Description->value_put(WG::DateCreated, localTimeText(std::time(nullptr), "%m/%d/%y %H:%M"));
        // Only into the project's own folder: a project without one (an empty or missing path)
        // keeps its description in memory rather than writing beside whatever the path names.
        std::error_code error;
        if (!Path.empty() && std::filesystem::is_directory(Path, error))
            fs.dataStore_save(DescriptionPath, Description);
    };
    if (!fs.file_exists(DescriptionPath)) {
        Errors::handle("Should exist", __LINE__, Source);
        fresh();
        return;
    }
    // A damaged description is set aside for the user and made anew, so the project still opens.
    bool damaged = false;
    Description = fs.dataStore_readChecked(DescriptionPath, damaged);
    if (damaged || !Description) {
        const std::string aside = QuandorFileSystem::file_keepAside(DescriptionPath);
        Errors::handle("not a readable store: " + DescriptionPath + " (moved to " + aside + ")", __LINE__, Source);
        fresh();
    }
}

void SWI_Model::readGathers()
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(Path + "/shot_seismic");
    if (!buffer)
        return;
    buffer->m_position = 0;
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, MinimumGatherBytes)) {
        Errors::handle("bad gather count", __LINE__, Source);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        auto g = std::make_shared<SWI_Shot_Gather>(buffer);
        // A record that failed leaves the cursor anywhere: the rest cannot be found.
        if (!g->m_gather)
            return;
        // A later gather of a shot replaces the earlier one.
        Gathers[g->m_shotId] = g;
    }
    reportUnread(*buffer, "/shot_seismic");
}

void SWI_Model::reportUnread(const Buffer& buffer, const std::string& name)
{
    // Bytes after the counted records: the count was damaged and the file holds more.
    if (!record_onlyPaddingLeft(buffer))
        Errors::handle("bytes after the counted records in " + name, __LINE__, Source);
}

std::shared_ptr<Buffer> SWI_Model::openCounted(const std::string& name, uint64_t itemBytes, bool print, int32_t& count)
{
    auto& fs = QuandorFileSystem::singleton();
    const std::string path = Path + name;
    if (!fs.file_exists(path))
        return nullptr;
    auto buffer = fs.buffer_read_file(path);
    if (!buffer)
        return nullptr;
    buffer->m_position = 0;
    // An empty file is a project without any yet; a shorter head than the version and the
    // count, or another version, is a damaged file, not an empty one.
    if (buffer->length() == 0)
        return nullptr;
    if (record_bytesLeft(*buffer) < 8) {
        Errors::handle("bad count in " + name, __LINE__, Source);
        return nullptr;
    }
    const int32_t version = buffer->getInt32();
    if (print)
        std::cout << "SWI_Model::SWI_Model read taper " << version << std::endl;
    if (version != 1000) {
        Errors::handle("bad version in " + name, __LINE__, Source);
        return nullptr;
    }
    count = buffer->getInt32();
    if (print)
        std::cout << "SWI_Model::SWI_Model read taper " << count << std::endl;
    if (!record_fits(*buffer, count, itemBytes)) {
        Errors::handle("bad count in " + name, __LINE__, Source);
        return nullptr;
    }
    return buffer;
}

void SWI_Model::readTaperZones()
{
    const int64_t before = Errors::threadCount();
    int32_t count = 0;
    auto buffer = openCounted("/taper_zone", SWI_SimpleTaperZone::RecordBytes, true, count);
    for (int32_t i = 0; buffer && i < count; ++i) {
        auto zone = std::make_shared<SWI_SimpleTaperZone>(buffer);
        if (!zone->Valid) {
            Errors::handle("bad taper zone version", __LINE__, Source);
            buffer.reset();
            break;
        }
        TaperZones[zone->ShotID] = zone;
    }
    if (buffer)
        reportUnread(*buffer, "/taper_zone");
    noteDamage("/taper_zone", before, m_damagedTaper);
}

void SWI_Model::readPickLists()
{
    const int64_t before = Errors::threadCount();
    int32_t count = 0;
    auto buffer = openCounted("/pick_shot", MinimumListBytes, false, count);
    bool damageReported = false;
    for (int32_t i = 0; buffer && i < count; ++i) {
        auto list = std::make_shared<SWI_PickList>();
        if (!list->read(buffer, damageReported)) {
            buffer.reset();
            break;
        }
        PickLists[list->m_shotId] = list;
    }
    if (buffer)
        reportUnread(*buffer, "/pick_shot");
    noteDamage("/pick_shot", before, m_damagedPicks);
}

namespace {

// The whole file, or nothing when it cannot be read.
std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void SWI_Model::noteDamage(const std::string& name, int64_t before, DamagedFile& file)
{
    // Every fault of these readers is reported, so a report made while reading is the damage.
    if (Errors::threadCount() == before)
        return;
    file.damaged = true;
    file.bytes = fileBytes(Path + name);
}

bool SWI_Model::keepDamaged(const std::string& name, DamagedFile& file)
{
    if (!file.damaged)
        return true;
    const std::string path = Path + name;
    // A file that another window has replaced since is no longer the damaged one.
    if (fileBytes(path) != file.bytes) {
        file = DamagedFile();
        return true;
    }
    const std::string stem = path + ".damaged-" + localTimeText(std::time(nullptr), "%Y-%m-%d_%H-%M-%S");
    std::string aside = stem;
    int error = 0;
    for (int n = 2; n < 1000; ++n) {
        // A second name for the same bytes, never over another file: the save then replaces
        // only the first name.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error != EEXIST) {
            // A file system without links: the file itself is moved, to a name still free.
            std::error_code ec;
            if (!std::filesystem::exists(aside, ec) && !ec) {
                std::filesystem::rename(path, aside, ec);
                error = ec ? ec.value() : 0;
            }
            break;
        }
        aside = stem + "-" + std::to_string(n);
    }
    if (error != 0) {
        if (!file.refusalReported)
            Errors::handle("damaged " + name + " not overwritten: it cannot be kept aside as " + aside + " ("
                               + std::strerror(error) + "); edits are not saved to it",
                           __LINE__, Source);
        file.refusalReported = true;
        return false;
    }
    Errors::handle("damaged " + name + " kept as " + aside + "; a new " + name.substr(1)
                       + " is written from what could be read and the edits since",
                   __LINE__, Source);
    file = DamagedFile();
    return true;
}

std::shared_ptr<SWI_Shot_Gather> SWI_Model::shot_gather(int64_t id)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    const auto it = Gathers.find(id);
    if (it == Gathers.end()) {
        Errors::handle("bad id", __LINE__, Source);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<Buffer> SWI_Model::pickBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    std::vector<std::shared_ptr<SWI_PickList>> taken;
    for (const auto& [id, list] : PickLists) {
        Errors::ok(id == list->m_shotId, "ID mismatch", __LINE__, Source);
        if (!list->m_picks.empty())
            taken.push_back(list);
    }
    auto buffer = Buffer::instance(1000);
    buffer->putInt32(1000);
    buffer->putInt32(static_cast<int32_t>(taken.size()));
    for (const auto& list : taken)
        list->serialize(buffer);
    return buffer;
}

std::shared_ptr<Buffer> SWI_Model::taperBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    auto buffer = Buffer::instance(1000);
    buffer->putInt32(1000);
    buffer->putInt32(static_cast<int32_t>(TaperZones.size()));
    for (const auto& [id, zone] : TaperZones)
        zone->serialize(buffer);
    return buffer;
}

std::vector<unsigned char> SWI_Model::pick_bytes()
{
    std::vector<unsigned char> bytes;
    pickBuffer()->vector_copy_to_vector(bytes);
    return bytes;
}

std::vector<unsigned char> SWI_Model::taper_bytes()
{
    std::vector<unsigned char> bytes;
    taperBuffer()->vector_copy_to_vector(bytes);
    return bytes;
}

void SWI_Model::pick_save()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (keepDamaged("/pick_shot", m_damagedPicks))
        QuandorFileSystem::singleton().buffer_save_replace(Path + "/pick_shot", pickBuffer(), true);
}

void SWI_Model::taper_save()
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    if (keepDamaged("/taper_zone", m_damagedTaper))
        QuandorFileSystem::singleton().buffer_save_replace(Path + "/taper_zone", taperBuffer(), true);
}

bool SWI_Model::export_csv(const std::string& file)
{
    std::lock_guard<std::recursive_mutex> lock(Mutex);
    std::vector<std::string> lines;
    for (const auto& [id, list] : PickLists) {
        const auto g = Gathers.find(id);
        if (list->m_picks.empty() || g == Gathers.end())
            continue;
        lines.push_back("Location," + std::to_string(std::llround(g->second->m_midpointEasting)) + ","
                        + std::to_string(std::llround(g->second->m_midpointNorthing)));
        for (const auto& p : list->m_picks) {
            // "%d,%f,%f" in the C locale whatever the user's locale is.
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line.setf(std::ios::fixed);
            line.precision(6);
            line << p->m_mode << "," << p->m_frequency << "," << p->m_velocity;
            lines.push_back(line.str());
        }
    }
    return QuandorFileSystem::singleton().ascii_save(file, lines);
}

std::shared_ptr<SWI_Inversion_Results_Collection> SWI_Model::irc(const std::string& runName)
{
    const auto cached = ResultsCache.find(runName);
    if (cached != ResultsCache.end())
        return cached->second;
    // The run name is joined into a path.
    if (!QuandorFileSystem::name_valid(runName)) {
        Errors::handle("bad run name: " + runName, __LINE__, Source);
        return nullptr;
    }
    auto& fs = QuandorFileSystem::singleton();
    const std::string folder = Path + "/inversions";
    fs.path_create(folder);
    const std::string file = folder + "/" + runName;
    if (!fs.file_exists(file)) {
        Errors::handle("BAd file", __LINE__, Source);
        return nullptr;
    }
    auto collection = std::make_shared<SWI_Inversion_Results_Collection>(runName, file);
    // A collection whose file failed is not kept, so a later good run under the name is read.
    if (collection->Options)
        ResultsCache[runName] = collection;
    return collection;
}

void SWI_Model::map_check_consistency() {}

} // namespace Velmora

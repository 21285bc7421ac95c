#include "Uphole/UpholeSurvey.h"

#include "Gravity/date_time.h"

#include "Shared/Array_Double_1D.h"
#include "Shared/Buffer.h"
#include "Shared/DPM.h"
#include "Shared/DataStore.h"
#include "Shared/Errors.h"
#include "Shared/KeyNames.h"
#include "Shared/QuandorFileSystem.h"
#include "Shared/RecordCheck.h"

#include <algorithm>
#include <cstdio>

namespace Velmora {

namespace {

const char* const kFile = "Uphole/upholesurvey";

// The record of a list of doubles kept under a store key: int32 magic, int32 count, the values.
constexpr int32_t kVectorMagic = 398226;

// The smallest location record: magic, version and a store with four empty sections.
constexpr uint64_t kMinLocationBytes = 8 + 24;

const char* const kDepth = "m_depth";
const char* const kTimeMeasured = "m_time_measured";
const char* const kTimeCorrected = "m_time_corrected";
const char* const kInputVint = "m_input_vint";

void vector_put(DataStore& store, const std::string& key, const std::vector<double>& values)
{
    auto buffer = Buffer::instance(100);
    buffer->putInt32(kVectorMagic);
    buffer->putInt32(static_cast<int32_t>(values.size()));
    for (const double v : values)
        buffer->putDouble(v);
    store.buffer_put(key, buffer);
}

std::vector<double> vector_get(DataStore& store, const std::string& key)
{
    std::vector<double> values;
    if (!store.buffer_exists(key))
        return values;
    auto buffer = store.buffer_get(key);
    if (record_bytesLeft(*buffer) < 8) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return values;
    }
    // After a wrong magic the count and values would be read from bytes of something else.
    if (buffer->getInt32() != kVectorMagic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return values;
    }
    const int32_t n = buffer->getInt32();
    if (n <= 0)
        return values;
    if (!record_fits(*buffer, n, sizeof(double))) {
        Errors::handle("bad count", __LINE__, kFile);
        return values;
    }
    values.resize(static_cast<size_t>(n));
    for (auto& v : values)
        v = buffer->getDouble();
    return values;
}

} // namespace

// ---- UpholeSurvey_Location ----------------------------------------------------------------------

UpholeSurvey_Location::UpholeSurvey_Location(const std::shared_ptr<Buffer>& buffer)
    : m_store(DataStore::instance())
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return;
    }
    if (version != Version) {
        Errors::handle("Bad version", __LINE__, kFile);
        return;
    }
    m_store = DataStore::instance(buffer, true);

    const std::string type = m_store->value_get(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthTime);
    if (type == Uphole_Strings::UpholeType_DepthVint) {
        m_isDepthVint = true;
    } else {
        m_isDepthTime = true;
        m_store->value_put(Uphole_Strings::UpholeType, Uphole_Strings::UpholeType_DepthTime);
    }
    m_x = m_store->value_getDouble(WG::Easting, 0.0);
    m_y = m_store->value_getDouble(WG::Northing, 0.0);
    m_offset = m_store->value_getDouble(WG::Offset, 0.0);
    m_name = m_store->value_get(WG::Name, "");

    m_depth = vector_get(*m_store, kDepth);
    m_time_measured = vector_get(*m_store, kTimeMeasured);
    m_time_corrected = vector_get(*m_store, kTimeCorrected);
    m_input_vint = vector_get(*m_store, kInputVint);

    // Every sample operation indexes the four lists together: keep only whole samples.
    const size_t n = std::min({m_depth.size(), m_time_measured.size(), m_time_corrected.size(),
                               m_input_vint.size()});
    if (m_depth.size() != n || m_time_measured.size() != n || m_time_corrected.size() != n
        || m_input_vint.size() != n) {
        Errors::handle("Bad sample count", __LINE__, kFile);
        m_depth.resize(n);
        m_time_measured.resize(n);
        m_time_corrected.resize(n);
        m_input_vint.resize(n);
    }
}

UpholeSurvey_Location::~UpholeSurvey_Location() = default;

void UpholeSurvey_Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    vector_put(*m_store, kDepth, m_depth);
    vector_put(*m_store, kTimeMeasured, m_time_measured);
    vector_put(*m_store, kTimeCorrected, m_time_corrected);
    vector_put(*m_store, kInputVint, m_input_vint);
    m_store->serialize(buffer);
}

// ---- UpholeSurvey -------------------------------------------------------------------------------

UpholeSurvey::UpholeSurvey(const std::string& projectPath, const std::string& name)
    : m_name(name), m_projectPath(projectPath), m_description(DataStore::instance())
{
    m_folder = DPM::uphole_path(projectPath, name);
    if (m_folder.empty())
        return; // a bad name or no project: reported there, no file is touched
    m_dataFile = m_folder + "/data";
    m_descriptionFile = m_folder + "/" + WG::DescriptionFile;

    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(m_descriptionFile)) {
        auto store = DataStore::instance();
        store->value_put(WG::Time, date_time());
        store->value_put(WG::Count, "0");
        fs.dataStore_save(m_descriptionFile, store);
    }
    if (fs.file_exists(m_dataFile))
        unserialize(fs.buffer_read_file(m_dataFile));
    // The description file holds the newer count: it supersedes the copy in the record.
    m_description = fs.dataStore_read(m_descriptionFile);
    Errors::printLine("UpholeSurvey::UpholeSurvey exit ");
}

UpholeSurvey::UpholeSurvey(const std::shared_ptr<Buffer>& buffer) : m_description(DataStore::instance())
{
    unserialize(buffer);
}

UpholeSurvey::~UpholeSurvey() = default;

void UpholeSurvey::unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    m_description = DataStore::instance();
    if (magic != Magic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return;
    }
    if (version != Version) {
        Errors::handle("bad version", __LINE__, kFile);
        return;
    }
    m_description = DataStore::instance(buffer, true);
    if (!m_description->m_readOk)
        return; // reported by the store; what follows it cannot be found
    m_name = buffer->getStdString();

    if (record_bytesLeft(*buffer) < 4) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, kMinLocationBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Records carry no length: after a bad one the rest cannot be found, so reading stops
        // there with that record's one report.
        const bool header = record_bytesLeft(*buffer) >= 8
            && buffer->getInt32(buffer->m_position) == UpholeSurvey_Location::Magic
            && buffer->getInt32(buffer->m_position + 4) == UpholeSurvey_Location::Version;
        auto location = std::make_shared<UpholeSurvey_Location>(buffer);
        if (!header || !location->m_store->m_readOk)
            break;
        m_locations.push_back(location);
    }
}

void UpholeSurvey::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kFile);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    m_description->serialize(buffer);
    buffer->putStdString(m_name);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
}

} // namespace Velmora

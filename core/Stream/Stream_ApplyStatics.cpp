/*
 * Shifts a gather's traces by statics looked up in the shot and station tables of a model saved
 * under the current merge. The options are read at every gather and compared with those of the
 * last read; on a change the tables are dropped and loaded again, otherwise the kept ones are
 * applied directly. Without a gather, a merge or a table there is nothing to apply, and the run
 * goes on without a shift.
 */
#include "Stream/Stream_ApplyStatics.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/ModelFolderReader.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamSharedData.h"

#include <utility>

namespace Velmora {

Stream_ApplyStatics::Stream_ApplyStatics(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_ApplyStatics", StreamItemCategory::Time,
                 "Apply statics")
{
}

std::shared_ptr<StreamItem> Stream_ApplyStatics::clone()
{
    return std::make_shared<Stream_ApplyStatics>(m_shared, m_options);
}

namespace {

const char* const kSource = "Gather/stream_timeshift";

} // namespace

std::shared_ptr<Gather> Stream_ApplyStatics::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    if (!m_shared || !m_shared->m_merge)
        return gather;
    Program_Merge& merge = *m_shared->m_merge;
    const std::string model = m_options->value_get("Model", "Error");
    const std::string column = m_options->value_get("Column", "Error");
    const int32_t type = m_options->value_getInt32("Type", 0);
    const bool useShot = m_options->value_getBool("useShot", true);
    const bool useStation = m_options->value_getBool("useStation", true);

    // The merge name belongs to the key because the folder is built from it: the same model name
    // under another merge means other tables.
    const bool sameOptions =
        type == m_cacheType && model == m_cacheModel && column == m_cacheColumn && merge.name() == m_cacheMerge;
    // A refused combination counts as settled, so its error is reported once and not again at
    // every gather. Changing an option or the merge clears the refusal and allows a new attempt.
    if (!(sameOptions && (m_cacheRefused || (m_shotTable && m_stationTable)))) {
        m_shotTable.reset();
        m_stationTable.reset();
        m_cacheType = type;
        m_cacheColumn = column;
        m_cacheModel = model;
        m_cacheMerge = merge.name();
        m_cacheRefused = false;
        std::string folder;
        if (type >= DataType::Bool && type <= DataType::Int16 && !QuandorFileSystem::name_valid(model)) {
            // Asked of the path builder, such a name would be reported at every gather.
            Errors::handle("Stream_ApplyStatics bad model name " + model, __LINE__, kSource);
            m_cacheRefused = true;
        } else if (type == DataType::Bool) {
            // The DataType constants serve here as the type numbers 0, 1 and 2; another number
            // leaves the folder empty, so nothing is loaded.
            folder = DPM::merge_path_delayTime(merge.projectPath(), merge.name(), model);
        } else if (type == DataType::Int32) {
            folder = DPM::merge_path_vns(merge.projectPath(), merge.name(), model);
        } else if (type == DataType::Int16) {
            folder = DPM::merge_path_aans(merge.projectPath(), merge.name(), model);
        }
        // A folder that does not exist is not marked as refused, so the next gather looks for it
        // again.
        if (!folder.empty() && QuandorFileSystem::singleton().path_exists(folder)) {
            // Both tables of one save: a save that a killed run left half in place is finished first.
            const std::vector<std::string> columns = {"Easting", "Northing", column, "ShotID", "StationID"};
            std::string refusal;
            if (!ModelFolderReader::tables(folder, m_shotTable, m_stationTable, refusal, &columns)) {
                Errors::handle("Stream_ApplyStatics model not read: " + refusal, __LINE__, kSource);
                m_cacheRefused = true;
            }
        }
    }
    // With both switches on, the shot and the station statics are applied one after the other to
    // the same traces.
    if (useShot && m_shotTable)
        Tools_Gather::applyTimeShift(gather, m_shotTable, column);
    if (useStation && m_stationTable)
        Tools_Gather::applyTimeShift(gather, m_stationTable, column);
    return gather;
}

void Stream_ApplyStatics::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora

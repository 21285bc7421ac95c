#include "Stream/Stream_PickerSetValue.h"

#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Geometry/Polygon.h"
#include "Stream/StreamItemPicks.h"
#include "Stream/StreamItemSelection.h"

#include <utility>

namespace Velmora {

Stream_PickerSetValue::Stream_PickerSetValue(std::shared_ptr<StreamSharedData> shared,
                                             std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickerSetValue", StreamItemCategory::Picking,
                 "Set pick value")
{
}

std::shared_ptr<StreamItem> Stream_PickerSetValue::clone()
{
    return std::make_shared<Stream_PickerSetValue>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";

double valueOption(DataStore& options)
{
    return options.value_getDouble_Range("Value", -9999, -9999, 99999);
}

} // namespace

std::shared_ptr<Gather> Stream_PickerSetValue::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick_Name", "Pick_User");
    if (!gather)
        return Gather::instance();
    const double value = valueOption(*m_options);
    const std::string target = m_pickName;
    const int32_t slot = gather->m_dictionary->index("Trace", target, DataType::Float64);
    forEachSelectedTrace(*this, gather, [&](Trace& trace) { trace.putHeader_Double(slot, value); });
    gather->tempPick_Add(target);
    recordPickColumn(*this, gather, target);
    return gather;
}

void Stream_PickerSetValue::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick_Name", "Pick_User"));
    lines.push_back("Value: " + Tools_Strings::toStr(valueOption(*m_options), 6));
}

void Stream_PickerSetValue::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick_Name", pickColumns, titles);
}

} // namespace Velmora

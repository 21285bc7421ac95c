#include "Stream/Stream_PickerCopy.h"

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

Stream_PickerCopy::Stream_PickerCopy(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickerCopy", StreamItemCategory::Picking,
                 "Copy pick value")
{
}

std::shared_ptr<StreamItem> Stream_PickerCopy::clone()
{
    return std::make_shared<Stream_PickerCopy>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_PickerCopy::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick_To", "Pick_User");
    const std::string from = m_options->value_get("Pick_From", "Pick_User");
    if (!gather)
        return Gather::instance();
    const std::string target = m_pickName;
    const int32_t fromSlot = gather->m_dictionary->index("Trace", from, DataType::Float64);
    const int32_t toSlot = gather->m_dictionary->index("Trace", target, DataType::Float64);
    forEachSelectedTrace(*this, gather,
                         [&](Trace& trace) { trace.putHeader_Double(toSlot, trace.getHeader_Double(fromSlot)); });
    recordPickColumn(*this, gather, target);
    return gather;
}

void Stream_PickerCopy::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick_To", "Pick_User"));
    lines.push_back("Max offset: " +
                    Tools_Strings::toStr(m_options->value_getDouble_Range("MaxOffset", 0, 0, 100000), 6));
}

void Stream_PickerCopy::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick_To", pickColumns, titles);
}

} // namespace Velmora

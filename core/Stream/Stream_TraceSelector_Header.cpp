/*
 * Narrows a gather to the traces whose value in one header column lies between two option values.
 * The options are read anew for each gather and handed to the gather's own filter, which changes
 * that gather, and the same object is returned. The description text is built from the same keys,
 * fallbacks and limits.
 */
#include "Stream/Stream_TraceSelector_Header.h"

#include "Gather/Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_selection";

} // namespace

Stream_TraceSelector_Header::Stream_TraceSelector_Header(std::shared_ptr<StreamSharedData> shared,
                                                         std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_TraceSelector_Header", StreamItemCategory::Selection,
                 "Select traces using trace headers")
{
}

std::shared_ptr<StreamItem> Stream_TraceSelector_Header::clone()
{
    return std::make_shared<Stream_TraceSelector_Header>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_TraceSelector_Header::process(std::shared_ptr<Gather> gather)
{
    // A null gather becomes a new empty one, so the next step still gets an object.
    if (!gather)
        return std::make_shared<Gather>();
    options_confirm(__LINE__, kSource);
    const std::string table = m_options->value_get(WG::Table, "Error");
    const std::string column = m_options->value_get("Column", "Error");
    // A limit that is not set falls back to 0, so with neither set the range is 0 to 0 and not an
    // open one.
    const double minimum = m_options->value_getDouble_Range("Minimum", 0, -1e20, 1e20);
    const double maximum = m_options->value_getDouble_Range("Maximum", 0, -1e20, 1e20);
    gather->filter(table, column, minimum, maximum);
    return gather;
}

void Stream_TraceSelector_Header::appendDescription(std::vector<std::string>& lines)
{
    if (!m_options)
        return;
    lines.push_back("Table: " + m_options->value_get(WG::Table, "Error"));
    lines.push_back("Column: " + m_options->value_get("Column", "Error"));
    lines.push_back("Minimum: " + Tools_Strings::toStr(m_options->value_getDouble_Range("Minimum", 0, -1e20, 1e20), 6));
    lines.push_back("Maximum: " + Tools_Strings::toStr(m_options->value_getDouble_Range("Maximum", 0, -1e20, 1e20), 6));
}

} // namespace Velmora

/*
 * Sorts the traces of a gather by one header that the options name as table and column, working on
 * the gather it was given and returning that same object.
 */
#include "Stream/Stream_Sorter_SingleHeader.h"

#include "Gather/Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_selection";

} // namespace

Stream_Sorter_SingleHeader::Stream_Sorter_SingleHeader(std::shared_ptr<StreamSharedData> shared,
                                                       std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Sorter_SingleHeader", StreamItemCategory::Sorting,
                 "Sort traces using one header entry")
{
}

std::shared_ptr<StreamItem> Stream_Sorter_SingleHeader::clone()
{
    return std::make_shared<Stream_Sorter_SingleHeader>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_Sorter_SingleHeader::process(std::shared_ptr<Gather> gather)
{
    // A null input becomes a fresh empty gather, so the caller gets an object back in either case.
    if (!gather)
        return std::make_shared<Gather>();
    options_confirm(__LINE__, kSource);
    // A missing option yields the literal name "Error", which then goes to the sort as if it were
    // a header name; appendDescription uses the same fallback and so shows what process would use.
    const std::string table = m_options->value_get(WG::Table, "Error");
    const std::string column = m_options->value_get("Column", "Error");
    gather->sort_double(table, column, true);
    return gather;
}

void Stream_Sorter_SingleHeader::appendDescription(std::vector<std::string>& lines)
{
    if (!m_options)
        return;
    lines.push_back("Table: " + m_options->value_get(WG::Table, "Error"));
    lines.push_back("Column: " + m_options->value_get("Column", "Error"));
}

} // namespace Velmora

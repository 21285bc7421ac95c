/*
 * Sorts the traces of a gather by two integer headers, the second deciding among equal values of
 * the first, in place on the gather it was given.
 */
#include "Stream/Stream_Sorter_TwoHeader.h"

#include "Gather/Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_selection";

} // namespace

Stream_Sorter_TwoHeader::Stream_Sorter_TwoHeader(std::shared_ptr<StreamSharedData> shared,
                                                 std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Sorter_TwoHeader", StreamItemCategory::Sorting,
                 "Sort traces using two headers")
{
}

std::shared_ptr<StreamItem> Stream_Sorter_TwoHeader::clone()
{
    return std::make_shared<Stream_Sorter_TwoHeader>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_Sorter_TwoHeader::process(std::shared_ptr<Gather> gather)
{
    // Null is answered with a new empty gather before any option is read.
    if (!gather)
        return std::make_shared<Gather>();
    options_confirm(__LINE__, kSource);
    // The four names are read afresh for each gather, so an edited option takes effect at the next
    // call. An absent one becomes the name "Error", and appendDescription lists the same fallback.
    const std::string table1 = m_options->value_get("Table1", "Error");
    const std::string column1 = m_options->value_get("Column1", "Error");
    const std::string table2 = m_options->value_get("Table2", "Error");
    const std::string column2 = m_options->value_get("Column2", "Error");
    // Argument order sets priority: with the pairs (2,1), (1,9), (1,3) the traces come out as
    // (1,3), (1,9), (2,1).
    gather->sort_int64(table1, column1, table2, column2, true);
    return gather;
}

void Stream_Sorter_TwoHeader::appendDescription(std::vector<std::string>& lines)
{
    if (!m_options)
        return;
    lines.push_back("Table1: " + m_options->value_get("Table1", "Error"));
    lines.push_back("Column1: " + m_options->value_get("Column1", "Error"));
    lines.push_back("Table2: " + m_options->value_get("Table2", "Error"));
    lines.push_back("Column2: " + m_options->value_get("Column2", "Error"));
}

} // namespace Velmora

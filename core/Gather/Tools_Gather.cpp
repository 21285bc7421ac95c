#include "Gather/Tools_Gather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Errors.h"
#include "Shared/KeyNames.h"

#include <algorithm>
#include <iostream>
#include <set>

namespace Velmora {

namespace {
const char* const kSource = "Gather/tools_gather";
}

bool Tools_Gather::confirmHeaderSame_Int64(std::shared_ptr<Gather> gather, const std::string& table,
                                           const std::string& column, bool verbose)
{
    if (!gather)
        return false;
    const int count = gather->traceCount();
    if (count == 0)
        return true;
    if (!gather->m_dictionary->exists(table, column))
        return false;
    const int32_t slot = gather->m_dictionary->index(table, column, 3);
    int64_t previous = gather->getTrace(0, false)->getHeader_Int64(slot);
    for (int n = 1; n < count; ++n) {
        const int64_t value = gather->getTrace(n, false)->getHeader_Int64(slot);
        if (value == previous)
            continue;
        if (verbose) {
            std::cout << "Tools_Gather::confirmHeaderSame_Int64 " << " table " << table << " column " << column
                      << " val " << previous << " v " << value << " n " << n << " gather->traceCount() " << count
                      << std::endl;
            Errors::handle("Headers dont match", __LINE__, kSource);
        }
        return false;
    }
    return true;
}

bool Tools_Gather::confirSameLPI(std::shared_ptr<Gather> gather, const std::string& table, bool verbose)
{
    return confirmHeaderSame_Int64(gather, table, WG::LineNumber, verbose) &&
           confirmHeaderSame_Int64(gather, table, WG::PointNumber, verbose) &&
           confirmHeaderSame_Int64(gather, table, WG::PointIndex, verbose);
}

std::vector<int64_t> Tools_Gather::uniqueHeaderList(std::shared_ptr<Gather> gather, const std::string& table,
                                                    const std::string& column)
{
    std::vector<int64_t> list;
    if (!gather || !gather->m_dictionary->exists(table, column))
        return list;
    const int32_t slot = gather->m_dictionary->index(table, column, 3);
    std::set<int64_t> taken;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const int64_t value = gather->getTrace(n, false)->getHeader_Int64(slot);
        if (taken.insert(value).second)
            list.push_back(value);
    }
    std::sort(list.begin(), list.end());
    return list;
}

void Tools_Gather::fillTraceList(std::shared_ptr<Gather> gather, std::vector<std::shared_ptr<Trace>>& list,
                                 const std::string& table, const std::string& column, int64_t value)
{
    list.clear();
    if (!gather || gather->traceCount() == 0 || !gather->m_dictionary->exists(table, column))
        return;
    const int32_t slot = gather->m_dictionary->index(table, column, 3);
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        auto trace = gather->getTrace(n, false);
        if (trace->getHeader_Int64(slot) == value)
            list.push_back(trace);
    }
}

} // namespace Velmora

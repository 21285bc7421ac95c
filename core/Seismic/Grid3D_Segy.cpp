/*
 * Builds a bin grid from the trace headers of a whole SEG-Y file, read in batches without samples,
 * adding each trace's inline, crossline and CDP position and finishing the grid once after the
 * last batch.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/KeyNames.h"

// The bin grid read from SEG-Y trace headers, beside the reader it takes.

namespace Velmora {

std::shared_ptr<Grid3D> Grid3D::create_from_segy(const std::shared_ptr<Segy>& segy,
                                                 const std::shared_ptr<SegyDictionary>& dictionary)
{
    auto grid = std::make_shared<Grid3D>();
    auto gather = Gather::instance();
    constexpr int64_t batch = 10000;
    for (int64_t first = 0;; first += batch) {
        gather->clearTraces();
        // The loop holds no trace count: sequentialEnsemble returns 0 once the start is at or past
        // the end. With 25000 traces the batches start at 0, 10000 and 20000, and the call at
        // 30000 ends the loop. A null reader ends it at once.
        const int n = segy ? segy->sequentialEnsemble(gather, dictionary, false, true, first, batch, false) : 0;
        if (n < 1)
            break;
        GatherDictionary& names = *gather->m_dictionary;
        const int32_t xSlot = names.index(WG::Trace, WG::CdpX, DataType::Float64);
        const int32_t ySlot = names.index(WG::Trace, WG::CdpY, DataType::Float64);
        const int32_t inlineSlot = names.index(WG::Trace, WG::Inline, DataType::Int32);
        const int32_t crosslineSlot = names.index(WG::Trace, WG::Crossline, DataType::Int32);
        for (int i = 0; i < n; ++i) {
            const auto trace = gather->getTrace(i, false);
            if (!trace)
                continue;
            grid->addToHasher(trace->getHeader_Int32(inlineSlot), trace->getHeader_Int32(crosslineSlot), 0, 0,
                              trace->getHeader_Double(xSlot), trace->getHeader_Double(ySlot), 0, 0);
        }
    }
    grid->finishedAddingHasher();
    return grid;
}

std::shared_ptr<Grid3D> Grid3D::create_from_segy(const std::string& dictionaryPath, const std::string& segyPath)
{
    auto dictionary = SegyDictionary::instance();
    dictionary->readCSV(dictionaryPath);
    auto segy = Segy::instance();
    // A file that does not open throws nothing here: the reader stays closed, sequentialEnsemble
    // returns 0, and the caller gets a finished grid to which no trace was added.
    segy->setFileName(segyPath);
    return create_from_segy(segy, dictionary);
}

} // namespace Velmora

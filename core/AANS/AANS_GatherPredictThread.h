#pragma once

#include "AANS/AANS_Model.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class AANS_Profile;
class Gather;
class Gather_Iterator;

// The two-dimensional predicted picks of a gather on a bounded set of threads. The driver holds
// the model mutex for its whole run, creates the header slots and resolves the model's arrays
// once; workers then fill their own profiles from that set without the mutex (which the
// driver's thread holds) and write only their own traces' headers. The headers equal those of
// AANS_Model::gather_PredictedPicks, whatever the thread count. The workers hold the model by
// plain pointer: the driver joins them before its constructor returns.
class AANS_GatherPredictThread {
public:
    // The header slots a prediction writes, resolved (and created) before any worker starts.
    struct Slots {
        int32_t name = -1;
        int32_t old = -1;
        int32_t diff = -1;
        int32_t maxDepth = -1;
        int32_t shotResidual = -1;
        int32_t stationResidual = -1;
        // The named header was made by this call: a trace left unpredicted gets -9999 there.
        bool nameCreated = false;
    };

    // The driver: every trace of the gather.
    AANS_GatherPredictThread(AANS_Model* model, const std::shared_ptr<Gather>& gather, const std::string& name,
                             bool applyShotResidual, bool applyStationResidual, bool useGaussSeidelTerms);
    // One worker over the traces first … first + count - 1.
    AANS_GatherPredictThread(AANS_Model* model, const std::shared_ptr<Gather>& gather, const std::string& name,
                             bool applyShotResidual, bool applyStationResidual, bool useGaussSeidelTerms,
                             int32_t first, int32_t count);

    // A worker's work, with the profile and the resolved set it is given (see the driver).
    void run();

    // The slots of a prediction into ("Trace", name), the residual headers chosen by the flags.
    static Slots slots(Gather& gather, const std::string& name, bool applyShotResidual, bool applyStationResidual,
                       bool useGaussSeidelTerms);
    // Fills the profile for the iterator's trace, fires it twice and writes the headers; false
    // (the trace written as unpredicted) when the fill fails.
    static bool predict(AANS_Model& model, const AANS_Model::ProfileSources& sources, AANS_Profile& profile,
                        Gather_Iterator& it, const Slots& slots);

    // ---- state (in this order) ----------------------------------------------------------------
    AANS_Model* m_model = nullptr;
    std::shared_ptr<Gather> m_gather;
    std::string m_name;
    bool m_applyShotResidual = false;
    bool m_applyStationResidual = false;
    bool m_useGaussSeidelTerms = false;
    int32_t m_first = 0;
    int32_t m_count = 0;
    // Given to a worker by the driver; not owned.
    const Slots* m_slots = nullptr;
    const AANS_Model::ProfileSources* m_sources = nullptr;
    AANS_Profile* m_profile = nullptr;
    // Traces of the range whose fill failed.
    int64_t m_invalid = 0;
};

} // namespace Velmora

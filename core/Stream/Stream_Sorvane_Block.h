#pragma once

#include "Stream/StreamItem.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Trace;

namespace Sorvane {
class Predict;
}

// First breaks from the outside neural picking service: numbers the traces, sends the gather
// (or, for moveout models, a time window of it) to a free worker and writes the predictions
// into the pick column "Pick". Nothing the service or the network does ends the run: every
// failure prints one line and the gather goes on with the picks written so far.
class Stream_Sorvane_Block : public StreamItem {
public:
    Stream_Sorvane_Block(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    ~Stream_Sorvane_Block() override;

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;

    // The steps of process, each on the current gather and each true when it succeeded.
    bool configure();
    bool check_model_and_predictor();
    bool create_predictor_if_needed();
    bool predict_no_moveout_picks();
    bool predict_moveout_picks();
    void printTotalTimes();
    // The service's prediction as the trace's pick: NoPick (counted) before the shot instant on a
    // trace that starts before it.
    double firstBreakOrNoPick(const Trace& trace, double pick);

    std::shared_ptr<Gather> m_gather;
    std::string m_pickColumn;
    std::string m_address;
    bool m_addressAccepted = false;
    std::string m_modelName;
    bool m_moveOut = true;
    bool m_probability = false;
    std::unique_ptr<Sorvane::Predict> m_predictor;
    std::string m_predictorModel; // the model the predictor was made for
    bool m_noModelSaid = false;     // run on its own, the item says "no model chosen" once
};

} // namespace Velmora

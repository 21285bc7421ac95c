#pragma once

// The gravity model as a kind of the model-work mechanism: a work fills a draft of the model
// (GravityModel::draft) on a worker, its files saved as one set (GravitySaveSet) committed only
// over the save the model holds, and the model takes the draft on the interface thread. A commit
// refused because another window, program or job saved the model meanwhile ends "changed", and
// the window reads the model again.

#include "Gravity/GravityModel.h"
#include "Shared/ModelWork.h"

#include <memory>
#include <string>

namespace Velmora {

template <>
struct ModelWorkKind<GravityModel> {
    static std::string folder(const GravityModel& model) { return model.m_path; }
    static std::shared_ptr<GravityModel> draft(GravityModel& model) { return model.draft(); }
    static void own(GravityModel&) {}
    static void begin(GravityModel& into, const std::string& history)
    {
        into.save_setBegin();
        if (!history.empty())
            into.history_add(history, true, true);
    }
    static ModelWork::Outcome commit(GravityModel& into, bool filled, bool)
    {
        std::string reason;
        bool switched = false;
        const bool committed = into.save_setCommit(reason, &switched);
        if (reason.empty() && !filled)
            reason = "the model's files could not be written";
        return ModelWork::outcomeOf(committed, switched, filled, into.save_refusedChanged(), reason);
    }
    static void install(GravityModel& model, const GravityModel& draft) { model.install(draft); }
};

} // namespace Velmora

#pragma once

// The gravity model as a kind of the model-work mechanism: a work fills a draft of the model
// (GravityModel::draft) on a worker, its files saved as one set (GravitySaveSet), and the model
// takes the draft on the interface thread. The model holds no save stamp: another run's save of
// the folder meanwhile is not looked for, as the gravity window never reads its model again.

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
        ModelWork::Outcome outcome;
        std::string reason;
        bool switched = false;
        const bool committed = into.save_setCommit(reason, &switched);
        if (!switched && (!committed || !filled)) {
            outcome.end = ModelWork::Outcome::End::Refused;
            outcome.why = reason.empty() ? "the model's files could not be written" : reason;
            return outcome;
        }
        // Past the switch the folder holds the work: the model takes it, as its next opening
        // reads it.
        outcome.end = ModelWork::Outcome::End::Saved;
        if (!committed)
            outcome.unfinished = reason;
        return outcome;
    }
    static void install(GravityModel& model, const GravityModel& draft) { model.install(draft); }
};

} // namespace Velmora

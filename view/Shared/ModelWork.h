#pragma once

// The work of a window on one model of the program, whatever the model's kind (AANS, VNS,
// gravity), and the program's busy state of each model folder. Interface thread only, but for
// what is said to run on the worker.
//
// Busy state: every work and every reading of a model in this program marks its folder for as
// long as it runs (hold). Every window of that model greys its controls and names the first
// mark (changed, running); a second work asked for meanwhile is refused with words
// (refusedWhileBusy, start); a reading only delays a work, which starts once the readings of its
// folder have ended, the windows greyed meanwhile.
//
// A work (start): on the interface thread the model makes a draft of itself, which a worker fills
// (Request::fill; or a model that Request::target makes from the draft, a copy) inside one save
// with the history line, committed only over the save the model holds. A saved draft is handed
// over on the interface thread whether its window still exists or not: the model takes it and
// every window of its folder is told the object (announceRead). The window named is greyed
// meanwhile (WorkerRun) with a progress line (Request::shown, every 50 ms); the end reaches
// Request::done only while that window exists: the end of a work whose window closed meanwhile
// is printed instead. A model kind plugs in through ModelWorkKind (below): a kind built on
// Model_Base needs only draft() and install(const Model&), and may add draft_own(), run on the
// worker before the fill; another kind specialises ModelWorkKind.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Shared/WorkerRun.h"

class QWidget;

namespace Velmora {

class Model_Base;

class ModelWork : public QObject {
    Q_OBJECT
public:
    static ModelWork& singleton();

    // ---- busy state ---------------------------------------------------------------------------
    enum class Kind {
        // Changes the model: a second work is refused meanwhile.
        Work,
        // Reads the model's folder again (an opening, "Reload all data"): a work waits for it.
        Reading,
    };
    // Marks the folder for as long as the object returned lives; `what` names the work ("the
    // import into Area1", "the reading of Line1 again"). Let it go on the interface thread.
    static std::shared_ptr<void> hold(const std::string& folder, const QString& what, Kind kind = Kind::Work);
    // What the first mark still on that folder names; "" when none is.
    static QString running(const std::string& folder);
    // Whether a work (not only readings) marks that folder.
    static bool working(const std::string& folder);
    // Whether no folder is marked and no work waits: every work of the program has ended.
    static bool idle();
    // What every work of the program still marked names (readings aside), for a window whose
    // closing would end them.
    static QStringList works();
    // True, after saying why in a box "The model is busy" over parent, while a work or a
    // reading marks the folder: "The model is busy with <what>.\nThe edit is not made: try
    // again once it has ended."
    static bool refusedWhileBusy(QWidget* parent, const std::string& folder);
    // The same, for a change that goes through start: refused only while a work marks the
    // folder (the box names it), since start makes a work wait for the folder's readings.
    static bool refusedWhileWorking(QWidget* parent, const std::string& folder);
    // An object announced: the model of the folder, of the kind it was announced as.
    struct Announced {
        std::shared_ptr<void> model;
        const std::type_info* type = nullptr;
        // The object, when it is of that kind; null otherwise.
        template <class Model>
        std::shared_ptr<Model> as() const
        {
            return type && *type == typeid(Model) ? std::static_pointer_cast<Model>(model) : nullptr;
        }
    };
    // The model of that folder was read again, or took a work: every window of it takes that
    // object (modelRead), so that the windows of one model share one object.
    template <class Model>
    static void announceRead(const std::string& folder, const std::shared_ptr<Model>& model)
    {
        announce(folder, Announced{model, &typeid(Model)});
    }

    // ---- a work into a draft ------------------------------------------------------------------
    // From the worker: columns (or other units) done of a total. A count that starts again with
    // another total starts from 0; the line never shows more done than its total.
    using Progress = std::function<void(int64_t done, int64_t total)>;

    struct Outcome {
        enum class End {
            // Saved and taken by the model (or saved into the copy target made).
            Saved,
            // Not saved: another window or job saved the model while the work ran.
            Changed,
            // Not saved: the commit was refused (why), or the fill's saves failed.
            Refused,
            // Not made: the fill or the target threw (why).
            Failed,
        };
        End end = End::Failed;
        std::string why;
        // Saved past the set's switch but not all its files in place yet: why (the model's next
        // opening puts them in place).
        std::string unfinished;
        // Whether the work went into a model `target` made (a copy) rather than the draft.
        bool intoTarget = false;
    };

    template <class Model>
    struct Request {
        // Greyed while the work runs; its end is told to `done` only while it exists.
        QWidget* window = nullptr;
        // The model the windows draw, which takes the saved draft.
        std::shared_ptr<Model> model;
        // Names the work in the busy state ("the import into Line1").
        QString what;
        // Added to the history of what is filled (with its date, after a blank line), in the set.
        std::string history;
        // The commit waits for no other run's hold of the folder (it is refused, and said); a
        // hold of this program's own (a window's reading, another thread's) is waited for, on
        // the worker, and the commit made once it has ended.
        bool refuseHeld = false;
        // On the worker, optional: the model to fill instead of the draft (a copy saved from
        // it); it throws why it could not be made.
        std::function<std::shared_ptr<Model>(const std::shared_ptr<Model>& draft)> target;
        // On the worker: fills `into`, whose saves go into the set; false when one failed.
        std::function<bool(Model& into, const Progress& progress)> fill;
        // On the interface thread at the start and every 50 ms meanwhile, with the last count.
        std::function<void(int64_t done, int64_t total)> shown;
        // On the interface thread once the work ended, the busy mark let go, while `window` exists.
        std::function<void(const Outcome& outcome)> done;
    };

    // Starts the work: false, after saying why (refusedWhileBusy), while another work marks the
    // model's folder; true otherwise (the work may wait for the folder's readings first).
    template <class Model>
    static bool start(Request<Model> request);

    // Runs on the worker at each count a work puts, until reset with an empty function: for
    // tests that hold a work half-way.
    static void setProgressHook(Progress hook);

    // ---- the worker's part, for ModelWorkKind ----
    // Commits the set opened on `into`: over the save it holds, and with refuseHeld under no
    // wait for another run's hold, the program's own readings of the folder waited for first.
    static Outcome commit(Model_Base& into, bool filled, bool refuseHeld);
    // How a commit ended, for every kind: changed (the folder held another save), refused before
    // its switch (or the fill's saves failed), or saved, past its switch whatever else it gave.
    static Outcome outcomeOf(bool committed, bool switched, bool filled, bool changed, const std::string& reason);
    // Until no reading of this program marks the folder (said once past a second).
    static void waitForReadings(const std::string& folder);

signals:
    // A mark on that folder was made or let go.
    void changed(const QString& folder);
    void modelRead(const QString& folder, const Velmora::ModelWork::Announced& model);

private:
    static void announce(const std::string& folder, const Announced& model);
    // What start hands to the part of the mechanism that knows no model kind.
    struct Job {
        // Read on the interface thread only, where windows are deleted.
        QPointer<QWidget> window;
        bool windowed = false;
        std::string folder;
        QString what;
        // At the launch, on the interface thread: makes the draft and gives the worker's part.
        std::function<std::function<Outcome(const Progress&)>()> prepare;
        std::function<void(int64_t, int64_t)> shown;
        std::function<void(const Outcome&)> done;
    };
    static bool startJob(Job job);
    static void launch(const std::shared_ptr<Job>& job, const std::shared_ptr<void>& held);
    // Launches the works that waited for the readings of that folder, once none is left.
    void launchWaiting(const std::string& folder);

    struct Mark {
        QString what;
        Kind kind;
    };
    std::map<std::string, std::vector<Mark>> m_marks;
    // Works that wait for the readings of their folder, with their marks.
    struct Waiting {
        std::shared_ptr<Job> job;
        std::shared_ptr<void> held;
    };
    std::map<std::string, std::vector<Waiting>> m_waiting;
};

// What the mechanism asks of a model kind. This default serves the kinds built on Model_Base
// (their saves go into one set, committed over the save the object holds); another kind
// specialises it with the same members.
template <class Model>
struct ModelWorkKind {
    // Interface thread: the model's folder, and a draft of it for the worker.
    static std::string folder(const Model& model) { return model.m_path; }
    static std::shared_ptr<Model> draft(Model& model) { return model.draft(); }
    // Worker, before the fill: what the draft is to own rather than share.
    static void own(Model& draft)
    {
        if constexpr (requires { draft.draft_own(); })
            draft.draft_own();
    }
    // Worker: the set opened on what is filled, the history line in it.
    static void begin(Model& into, const std::string& history)
    {
        into.save_setBegin();
        if (!history.empty())
            into.history_add(history, true, true, true);
    }
    static ModelWork::Outcome commit(Model& into, bool filled, bool refuseHeld)
    {
        return ModelWork::commit(into, filled, refuseHeld);
    }
    // Interface thread: the model takes the saved draft.
    static void install(Model& model, const Model& draft) { model.install(draft); }
};

template <class Model>
bool ModelWork::start(Request<Model> r)
{
    using Kind = ModelWorkKind<Model>;
    if (!r.model || !r.fill)
        return false;
    Job job;
    job.window = r.window;
    job.windowed = r.window != nullptr;
    job.folder = Kind::folder(*r.model);
    job.what = r.what;
    job.shown = std::move(r.shown);
    job.done = std::move(r.done);
    job.prepare = [model = r.model, history = r.history, refuseHeld = r.refuseHeld, target = std::move(r.target),
                   fill = std::move(r.fill)]() -> std::function<Outcome(const Progress&)> {
        // The windows may draw the model while the worker runs: it fills a draft, which shares
        // the model's data but never writes what it shares.
        std::shared_ptr<Model> draft = Kind::draft(*model);
        return [model, draft, history, refuseHeld, target, fill](const Progress& progress) {
            Kind::own(*draft);
            std::shared_ptr<Model> into = target ? target(draft) : draft;
            if (!into)
                throw std::runtime_error("the model to write could not be made");
            // The history line and what the fill writes take effect on disk together, or not at
            // all, and only over the save the model was read from.
            Kind::begin(*into, history);
            const bool filled = fill(*into, progress);
            Outcome outcome = Kind::commit(*into, filled, refuseHeld);
            outcome.intoTarget = into != draft;
            // Handed over before the window's end is, so that it runs first; it runs even when
            // the window has gone meanwhile, since the merge and other windows hold the model too.
            if (outcome.end == Outcome::End::Saved && !outcome.intoTarget)
                WorkerRun::handOver([model, draft] {
                    Kind::install(*model, *draft);
                    announceRead(Kind::folder(*model), model);
                });
            return outcome;
        };
    };
    return startJob(std::move(job));
}

} // namespace Velmora

#pragma once

// A window's line about a model it opens or reads again on the interface thread (a VNS model
// through the merge, its own model read again), and the reading that waits for no other run:
// where another run holds a folder the reading needs (a job's opening holds it for the job's whole
// run, a reading shares it), the reading gives up at once, the line says who holds it and the
// window's own reading runs again shortly after, until one goes through; the line then goes.
// Nothing is counted as an error.

#include <QLabel>

#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Program_Merge;
class TomoVNS;

class ModelOpenNotice : public QLabel {
    Q_OBJECT
public:
    // again: the window's opening or reading of its model, run RetryMs after one that gave up.
    explicit ModelOpenNotice(std::function<void()> again, QWidget* parent = nullptr);

    // The merge's VNS model (Program_Merge::vns_get) under FolderLock::NoWait for writes too:
    // null while another run holds the folder of a model the merge has yet to read, the line
    // then saying so and the opening run again; null too, with the line gone, for a model that
    // cannot be opened at all, as before.
    std::shared_ptr<TomoVNS> vns(Program_Merge& merge, const std::string& name);
    // The window's reading of the model `name` (readModel: false with its refusal) under the same
    // scope: true when it went through; false while another run holds a folder it reads, the line
    // then saying so and the window's reading run again; false too, with the line gone and
    // refusal saying why, for a reading refused otherwise.
    bool read(const std::string& name, const std::function<bool(std::string&)>& readModel, std::string& refusal);
    // The window wants no model now (its box unticked, another kind chosen): nothing is tried
    // again and the line goes.
    void drop();

    // "The model <name> is being written by <holder>: it is read once that has ended" (or "is
    // being read by another run: …").
    static QString waitingText(const std::string& name, const std::string& folder, bool reading, bool thisProgram = false);
    // The reading under a scope that waits for no other run, writes too (readModel: false with
    // its refusal): true when it went through; otherwise `held` is the folder another run holds
    // ("" where the reading was refused otherwise), `reading` whether that run reads it, and
    // `thisProgram` whether the holder is another thread of this program rather than another run.
    static bool readWithoutWait(const std::function<bool(std::string&)>& readModel, std::string& refusal,
                                std::string& held, bool& reading, bool& thisProgram);
    // The line as it shows; "" while hidden.
    QString notice() const;
    bool waiting() const { return m_waiting; }

    static constexpr int RetryMs = 250;

private:
    std::function<void()> m_again;
    bool m_waiting = false;
    bool m_retryPending = false;
};

} // namespace Velmora

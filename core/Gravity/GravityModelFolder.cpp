#include "Gravity/GravityModelFolder.h"

#include "Gravity/GravitySaveSet.h"
#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodelfolder";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

} // namespace

GravityModelFolder::GravityModelFolder(const std::string& path, const std::string& name) : m_path(path), m_name(name) {}

GravityModelFolder::~GravityModelFolder() = default;

GravityModelFolder::Reading GravityModelFolder::reading(const std::string& folder)
{
    Reading r;
    const FolderLock::Shared::Settling settling{[&folder] { return GravitySaveSet::leftIn(folder); },
                                                [&folder] { return GravitySaveSet::settle(folder); }};
    r.hold = std::make_unique<FolderLock::Shared>(folder, true, &settling);
    if (r.hold->settleFirst())
        r.why = "a save of the model " + folder +
                " was cut short, which a reading that holds other folders cannot finish: read it again";
    else if (!r.hold->refusal().empty())
        r.why = r.hold->refusal();
    else if (r.hold->wouldWait()) {
        r.later = true;
        r.why = "the model " + folder + " is " +
                FolderLock::heldBy(folder, false, FolderLock::heldInThisProgram(folder)) +
                ": it is read again once that has ended";
    }
    if (!r.why.empty())
        r.hold.reset();
    return r;
}

// ---- sets ---------------------------------------------------------------------------------------

void GravityModelFolder::save_setBegin()
{
    m_saveSet = std::make_unique<GravitySaveSet>(m_path);
}

void GravityModelFolder::save_setDrop()
{
    m_saveSet.reset();
}

bool GravityModelFolder::save_setCommit(std::string& reason, bool* switched)
{
    return commitSet(reason, switched, Kind::Save);
}

bool GravityModelFolder::save_within(const std::string& what, const std::function<void()>& write)
{
    if (m_saveSet) {
        write();
        return true;
    }
    // The set goes on every way out: a write that throws leaves none open for the next save.
    struct Drop {
        GravityModelFolder& folder;
        ~Drop() { folder.save_setDrop(); }
    } drop{*this};
    save_setBegin();
    write();
    std::string reason;
    if (commitSet(reason, nullptr, Kind::Save))
        return true;
    // Printed, not reported: a refused save is the user's to hear of, and must not end the process.
    Errors::printLine("GravityModel " + m_name + " (" + m_path + "): " + what + " not saved: " + reason);
    return false;
}

bool GravityModelFolder::commitSet(std::string& reason, bool* switched, Kind kind)
{
    if (switched)
        *switched = false;
    m_saveChanged = false;
    m_saveRefusal.clear();
    if (!m_saveSet) {
        reason = m_saveRefusal = "no save was begun";
        return false;
    }
    const std::unique_ptr<GravitySaveSet> set = std::move(m_saveSet);
    // An object that read nothing holds nothing of the folder to save; one that holds a refused
    // change would put it in place with this save.
    if (!m_refusal.empty()) {
        reason = m_saveRefusal = m_refusal;
        return false;
    }
    if (!m_unsaved.empty()) {
        reason = m_saveRefusal = ModelSaveSet::unsavedReason(m_name);
        return false;
    }
    save_completing(*set);
    bool past = false;
    const bool committed =
        set->commit(reason, &past, m_saveStamp ? &*m_saveStamp : nullptr, kind == Kind::Save);
    m_saveChanged = set->changed();
    if (m_saveChanged)
        reason = ModelSaveSet::changedReason(m_name);
    m_saveRefusal = committed ? std::string() : reason;
    // Refused before its switch: the object holds what was not saved, until it is read again. A
    // write that only brought the save read in step leaves nothing of the kind behind.
    if (!committed && !past && kind != Kind::InStep)
        m_unsaved = reason.empty() ? std::string("not saved") : reason;
    if (switched)
        *switched = past;
    if (past) {
        // The folder holds this save now, whatever else commit gave.
        if (kind == Kind::Save)
            m_saveStamp = set->stamp();
        save_saved();
    }
    return committed;
}

std::string GravityModelFolder::save_jobFailure(const std::string& named, const std::string& otherwise) const
{
    return m_saveChanged ? ModelSaveSet::changedWhileJobRan(named) : otherwise;
}

void GravityModelFolder::save_heldFrom(const GravityModelFolder& other)
{
    m_saveStamp = other.m_saveStamp;
    m_unsaved = other.m_unsaved;
    m_refusal = other.m_refusal;
}

void GravityModelFolder::save_completing(GravitySaveSet&) {}

// ---- a model written new, and an opening's writes -------------------------------------------------

bool GravityModelFolder::save_madeBegin()
{
    // What a killed save left goes first, never over the new model; then the new stamp, before
    // any file of the new model is written.
    std::string why = GravitySaveSet::settle(m_path);
    if (why.empty()) {
        FolderLock lock(m_path);
        std::string stamp = lock.locked() ? ModelSaveSet::stamp_renew(m_path) : std::string();
        if (!lock.locked())
            why = lock.failure();
        else if (stamp.empty())
            why = std::string("could not write its save stamp ") + ModelSaveSet::StampName;
        else
            m_saveStamp = std::move(stamp);
    }
    if (!why.empty())
        m_refusal = why;
    // Open all the same: the writes go into it and the commit refuses them once, with the reason.
    save_setBegin();
    return why.empty();
}

void GravityModelFolder::save_madeCommit()
{
    std::string reason;
    if (!commitSet(reason, nullptr, Kind::Made))
        Errors::handle("the model " + m_path + " is not written: " + reason, __LINE__, kSource);
}

void GravityModelFolder::save_inStepCommit(const std::string& what)
{
    std::string reason;
    if (!commitSet(reason, nullptr, Kind::InStep))
        Errors::printLine("GravityModel " + m_name + " (" + m_path + "): " + what + " not written: " + reason);
}

// ---- files --------------------------------------------------------------------------------------

bool GravityModelFolder::recordInto(GravitySaveSet& set, const std::string& relative,
                                    const std::shared_ptr<Buffer>& buffer, bool cursorOnly)
{
    // A write refused inside a set refuses the set, and its caller says so.
    const std::string file = set.path(relative);
    set.written(relative, !file.empty() && fs().buffer_save_replace(file, buffer, cursorOnly));
    return !set.failed();
}

bool GravityModelFolder::saveRecord(const std::string& relative, const std::shared_ptr<Buffer>& buffer,
                                    bool cursorOnly)
{
    if (!m_saveSet)
        return save_within(relative, [&] { saveRecord(relative, buffer, cursorOnly); });
    return recordInto(*m_saveSet, relative, buffer, cursorOnly);
}

bool GravityModelFolder::saveLines(const std::string& relative, const std::vector<std::string>& lines)
{
    if (!m_saveSet)
        return save_within(relative, [&] { saveLines(relative, lines); });
    const std::string file = m_saveSet->path(relative);
    m_saveSet->written(relative, !file.empty() && fs().ascii_save(file, lines));
    return !m_saveSet->failed();
}

} // namespace Velmora

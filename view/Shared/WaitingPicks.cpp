/*
 * Takes the flagged picks out of a gather, writes them through the merge without waiting for a
 * lock, and keeps what met a hold for a later try. Entries go from save() into m_kept, and
 * saveKept() passes them one at a time to saveOne(); a hold met there ends the round and goes
 * through waitFor() to the notice, whose callback starts the next round. A non-empty m_folder
 * marks the waiting state across rounds. Questions and boxes run the event loop, so these methods
 * can be entered again while a round is under way.
 */
#include "Shared/WaitingPicks.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/Utf8.h"

#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

namespace Velmora {

namespace {

// Stored picks are single precision: a difference below this is the same pick.
constexpr double kSamePick = 1e-3;

// A count with its noun: 1 gives "1 pick", 0 and 2 give "0 picks" and "2 picks".
QString counted(size_t n, const char* one, const char* many)
{
    return QString::number(n) + " " + (n == 1 ? one : many);
}

} // namespace

WaitingPicks::WaitingPicks(std::shared_ptr<Program_Merge> merge, std::string column, QWidget* window, Ask ask)
    : QObject(window)
    , m_merge(std::move(merge))
    , m_column(std::move(column))
    , m_window(window)
    , m_ask(std::move(ask))
{
    m_notice = new PickWriteNotice([this] { retry(); });
}

// Entry i belongs to trace i, and the callers rely on that to go from a key back to its trace. An
// empty result also stands for a gather without the two headers, which therefore has nothing that
// can be saved or laid.
std::vector<WaitingPicks::TraceKey> WaitingPicks::keysOf(const std::shared_ptr<Gather>& gather)
{
    std::vector<TraceKey> keys;
    if (!gather || !gather->headerExists("Trace", "ConnectionID") || !gather->headerExists("Trace", "Counter"))
        return keys;
    auto& d = *gather->m_dictionary;
    const int32_t connection = d.index("Trace", "ConnectionID", DataType::Int64);
    const int32_t counter = d.index("Trace", "Counter", DataType::Int64);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        keys.emplace_back(trace->getHeader_Int64(connection), trace->getHeader_Int64(counter));
    }
    return keys;
}

// The entry in hand is added because saveKept() takes it out of m_kept, while waitFor() counts for
// its message before that entry is put back.
size_t WaitingPicks::pickCount() const
{
    size_t n = m_inHand ? m_inHand->picks.size() : 0;
    for (const Kept& k : m_kept)
        n += k.picks.size();
    return n;
}

size_t WaitingPicks::gatherCount() const
{
    // One gather read or processed again is kept as two: counted once.
    std::set<QString> names;
    if (m_inHand && !m_inHand->picks.empty())
        names.insert(m_inHand->name);
    for (const Kept& k : m_kept)
        names.insert(k.name);
    return names.size();
}

bool WaitingPicks::save(const std::shared_ptr<Gather>& gather, const QString& name, bool notify, const Picks* read)
{
    if (!m_merge || !gather)
        return false;
    m_shown = gather;
    const auto keys = keysOf(gather);
    Picks picked;
    if (!keys.empty() && gather->headerExists("Trace", m_column)) {
        const int32_t slot = gather->m_dictionary->index("Trace", m_column, DataType::Float64);
        for (size_t i = 0; i < keys.size(); ++i) {
            auto trace = gather->getTrace(static_cast<int>(i), false);
            if (trace->flag_get("PickModified", false))
                picked[keys[i]] = trace->getHeader_Double(slot);
        }
    }
    // Matched by the gather object, not by its name: a gather read again under the same name gets
    // an entry of its own.
    auto mine = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.gather == gather; });
    if (mine == m_kept.end() && !picked.empty()) {
        m_kept.push_back(Kept{gather, name, {}, {}, false, notify});
        mine = m_kept.end() - 1;
    }
    if (mine != m_kept.end()) {
        mine->name = name;
        mine->notify = notify;
        mine->checked = read != nullptr;
        if (read)
            mine->read = *read;
        // A trace picked again here is saved with its new pick only.
        for (const auto& [key, pick] : picked) {
            // If trace (5, 12) waits with 1.20 in another entry and is picked here at 1.25, the
            // other entry loses it. Otherwise an entry standing later in the list would write 1.20
            // over 1.25.
            for (Kept& other : m_kept)
                if (&other != &*mine)
                    other.picks.erase(key);
            mine->picks[key] = pick;
        }
        // Entries emptied by the loop above go. This comes last because erasing from the vector
        // invalidates `mine`.
        m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [](const Kept& k) { return k.picks.empty(); }),
                     m_kept.end());
    }
    m_askedShown = false;
    return saveKept() && !m_askedShown;
}

void WaitingPicks::lay(const std::shared_ptr<Gather>& gather)
{
    m_shown = gather;
    if (m_kept.empty() || !gather || !gather->headerExists("Trace", m_column))
        return;
    const auto keys = keysOf(gather);
    const int32_t slot = gather->m_dictionary->index("Trace", m_column, DataType::Float64);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto trace = gather->getTrace(static_cast<int>(i), false);
        // A trace the user picked again since keeps its new pick.
        if (trace->flag_get("PickModified", false))
            continue;
        // No break after a match: where two entries hold the trace, the later one in the list
        // stands. The flag set here lets the next save() of this gather take the pick over into
        // its own entry.
        for (const Kept& k : m_kept) {
            const auto pick = k.picks.find(keys[i]);
            if (pick == k.picks.end())
                continue;
            trace->putHeader_Double(slot, pick->second);
            trace->flag_put("PickModified", true);
        }
    }
}

// One round over the list, stopped by the first hold so that the order of saving is kept.
bool WaitingPicks::saveKept()
{
    // A question asked meanwhile runs the event loop, and with it the retry: one save at a time.
    if (m_saving)
        return false;
    m_saving = true;
    m_refused.clear();
    // Read before the round, since m_folder is cleared below and waitFor() may set it on the way.
    const bool waited = !m_folder.empty();
    bool whole = true;
    // k is not advanced: a finished entry has left the list and the next one has moved into its
    // place. The size is read anew at each pass, so an entry added while a question was open is
    // still saved in this round.
    for (size_t k = 0; k < m_kept.size();) {
        // Out of the list while it is saved, so that a gather shown meanwhile shows only what waits.
        Kept kept = std::move(m_kept[k]);
        m_kept.erase(m_kept.begin() + long(k));
        m_inHand = &kept;
        const bool saved = kept.picks.empty() || saveOne(kept);
        m_inHand = nullptr;
        if (!saved && !kept.picks.empty()) {
            // Back at the place it came from, so the next round starts with it.
            m_kept.insert(m_kept.begin() + long(k), std::move(kept));
            whole = false;
            break;
        }
    }
    m_saving = false;
    if (whole) {
        m_folder.clear();
        if (m_refused.isEmpty())
            m_notice->savedWhole();
        else
            m_notice->saveRefused(m_refused);
        if (waited && m_changed)
            m_changed(false);
    }
    return whole && m_refused.isEmpty();
}

// True means that the entry is done with: written, dropped at the user's answer, or refused by its
// table. False means that a hold was met, with the picks left in the entry for the next round.
bool WaitingPicks::saveOne(Kept& kept)
{
    const auto keys = keysOf(kept.gather);
    if (keys.empty() || !kept.gather->headerExists("Trace", m_column))
        return true;
    // The gather as the user left it: exactly its waiting picks flagged, whatever moved since.
    const int32_t slot = kept.gather->m_dictionary->index("Trace", m_column, DataType::Float64);
    for (size_t i = 0; i < keys.size(); ++i) {
        auto trace = kept.gather->getTrace(static_cast<int>(i), false);
        const auto pick = kept.picks.find(keys[i]);
        if (pick != kept.picks.end())
            trace->putHeader_Double(slot, pick->second);
        trace->flag_put("PickModified", pick != kept.picks.end());
    }
    if (kept.checked) {
        std::vector<double> stored;
        {
            FolderLock::NoWait reading;
            stored = m_merge->gather_stored_picks(kept.gather, m_column);
            // Checked before `stored` is used: a reading that met a writer is put off, not
            // compared.
            if (reading.metWriter()) {
                waitFor(reading.folder(), reading.metReader(), reading.metThisProgram());
                return false;
            }
        }
        bool changed = false;
        for (size_t i = 0; i < keys.size() && i < stored.size(); ++i) {
            const auto read = kept.read.find(keys[i]);
            // The whole gather is compared, not just the traces picked. Read as 1.2000 and stored
            // as 1.2004 counts as the same, as 0.0004 is below kSamePick; stored as 1.2500 counts
            // as changed. Traces without a reading are passed over.
            changed = changed || (read != kept.read.end() && std::fabs(read->second - stored[i]) > kSamePick);
        }
        if (changed) {
            const bool shown = kept.gather == m_shown.lock();
            m_askedShown = m_askedShown || shown;
            // Without an m_ask the answer is no, and the picks are dropped.
            const bool write = m_ask && m_ask(kept.name, shown);
            // Put back as they were: the question may have shown other picks in it.
            for (size_t i = 0; i < keys.size(); ++i) {
                auto trace = kept.gather->getTrace(static_cast<int>(i), false);
                const auto pick = kept.picks.find(keys[i]);
                if (pick != kept.picks.end())
                    trace->putHeader_Double(slot, pick->second);
                // After a no every flag is cleared, so a later save() does not collect the dropped
                // picks again.
                trace->flag_put("PickModified", write && pick != kept.picks.end());
            }
            if (!write) {
                kept.picks.clear();
                return true;
            }
        }
    }
    std::string refusal;
    {
        FolderLock::NoWait writes(FolderLock::NoWait::WritesToo);
        // Two outcomes are kept apart here: false is a hold, and the picks wait; true with a text
        // in `refusal` is a table that will not take them.
        if (!m_merge->gather_merge_picks(kept.gather, m_column, kept.notify, &refusal)) {
            waitFor(writes.folder(), writes.metReader(), writes.metThisProgram());
            return false;
        }
    }
    // What this window wrote (the traces that lost their flag) is what the other kept gathers'
    // readings hold of those traces now.
    size_t unsaved = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto pick = kept.picks.find(keys[i]);
        if (pick == kept.picks.end())
            continue;
        // A flag still set after the merge marks a pick that was not written, so the other
        // entries' readings stay as they are for that trace.
        if (kept.gather->getTrace(static_cast<int>(i), false)->flag_get("PickModified", false)) {
            ++unsaved;
            continue;
        }
        // Without this, an entry that had read 1.20 would find the 1.30 just written here and ask
        // the user about a change this window made itself.
        for (Kept& other : m_kept)
            if (auto read = other.read.find(pick->first); read != other.read.end())
                read->second = pick->second;
    }
    // A refusal would come again at every try: the picks do not wait, the user is told.
    if (!refusal.empty() && unsaved > 0 && m_refused.isEmpty())
        m_refused = counted(unsaved, "pick", "picks") + " of " + kept.name + (unsaved == 1 ? " was" : " were")
                    + " not saved: " + Utf8::toQt(refusal);
    kept.picks.clear();
    return true;
}

// Runs at every try that meets a hold, renewing the text, but m_changed(true) is called just for
// the first, while m_folder is still empty.
void WaitingPicks::waitFor(const std::string& folder, bool reading, bool thisProgram)
{
    const bool first = m_folder.empty();
    m_folder = folder;
    m_reading = reading;
    m_thisProgram = thisProgram;
    m_notice->saveWaits("The picks of " + Utf8::toQt(folder) + " are " + Utf8::toQt(FolderLock::heldBy(folder, reading, thisProgram))
                        + ": your picks are not saved yet; they are saved once it has ended. "
                        + counted(pickCount(), "pick", "picks") + " of " + counted(gatherCount(), "gather", "gathers")
                        + (pickCount() == 1 ? " waits." : " wait."));
    // Closing the window with picks waiting tells the user (see eventFilter).
    if (QWidget* top = m_window ? m_window->window() : nullptr)
        top->installEventFilter(this);
    std::cout << "WaitingPicks " << pickCount() << " picks of " << gatherCount() << " gathers wait for " << folder
              << std::endl;
    if (first && m_changed)
        m_changed(true);
}

void WaitingPicks::retry()
{
    if (!m_kept.empty())
        saveKept();
}

// Watches the close without stopping it: the event is passed on to the base class.
bool WaitingPicks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && m_window && watched == m_window->window())
        closing();
    return QObject::eventFilter(watched, event);
}

void WaitingPicks::closing()
{
    if (m_kept.empty() || saveKept())
        return;
    QStringList names;
    for (const Kept& k : m_kept)
        if (!names.contains(k.name))
            names << k.name;
    const QString text = QString("%1 of your picks of %2 were not saved: the picks of %3 were %4")
                             .arg(pickCount())
                             .arg(names.join(", "))
                             .arg(Utf8::toQt(m_folder))
                             .arg(Utf8::toQt(FolderLock::heldBy(m_folder, m_reading, m_thisProgram)));
    std::cout << "WaitingPicks::closing " << Utf8::toStd(text) << std::endl;
    // The text is built first, as it reads m_kept and m_folder. Both are cleared before the box
    // opens, because its event loop could otherwise let retry() save picks that the box calls
    // unsaved.
    m_kept.clear();
    m_folder.clear();
    m_notice->savedWhole();
    QMessageBox::warning(m_window, "Picks not saved", text);
}

} // namespace Velmora

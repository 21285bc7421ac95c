#pragma once

// The user's picks whose save met another run's hold of the merge's trace tables (a pick import's
// write, an analysis's or an export's reading), for a window that saves its picks on the interface
// thread and never waits there. They are kept per gather they were made in, with that gather and
// the picks as the window read it, shown again in a gather made anew, and saved in the order they
// were made once the hold has ended (tried every 100 ms); a later pick of a trace replaces an
// earlier one. Moving to another gather loses nothing: only closing the window with picks still
// waiting, after one last try, tells the user that they were not saved. Picks that a table refuses
// (its disk offers no locks) do not wait, as no later try would save them: the line says which
// were not saved and why, and they stay flagged in their gather for its next save.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace Velmora {

class Gather;
class PickWriteNotice;
class Program_Merge;

class WaitingPicks : public QObject {
public:
    // A trace by connection and trace row, and picks by trace.
    using TraceKey = std::pair<int64_t, int64_t>;
    using Picks = std::map<TraceKey, double>;
    // Asked where a gather's stored picks changed after the window read them: true writes the
    // user's picks over them, false drops them. name: the gather's ("gather 1001"); shown: it is
    // the gather last given to save() or lay().
    using Ask = std::function<bool(const QString& name, bool shown)>;

    // window: the picking window (its top window's closing ends the wait); column: the pick column.
    WaitingPicks(std::shared_ptr<Program_Merge> merge, std::string column, QWidget* window, Ask ask = {});

    // The line that says what waits and why; hidden while nothing waits. The window lays it out.
    PickWriteNotice* notice() const { return m_notice; }
    // Called when picks start to wait (true), and when every waiting one has been saved (false).
    std::function<void(bool waiting)> m_changed;

    // The gather's flagged picks saved, after every pick still waiting, without a wait: true once
    // this gather's picks reached their datasets. Where a hold is met they are kept (with read,
    // the picks as the window read this gather, when given: the stored picks are checked against
    // them before each write); false then, false where the user chose not to write them, and
    // false where a table refused them (the line says why).
    bool save(const std::shared_ptr<Gather>& gather, const QString& name, bool notify, const Picks* read = nullptr);
    // The waiting picks shown in a gather made anew (the same gather read or processed again) and
    // flagged, but for traces the user picked in it since.
    void lay(const std::shared_ptr<Gather>& gather);

    bool empty() const { return m_kept.empty(); }
    // Whether the last save met a table that refused picks (the line says which and why).
    bool refused() const { return !m_refused.isEmpty(); }
    size_t pickCount() const;
    size_t gatherCount() const;

    // Connection and trace row of each trace; none where the gather lacks them.
    static std::vector<TraceKey> keysOf(const std::shared_ptr<Gather>& gather);

private:
    struct Kept {
        std::shared_ptr<Gather> gather;
        QString name;
        Picks picks;
        Picks read;
        bool checked = false;
        bool notify = true;
    };

    // Every kept gather saved in order: false at the first hold met, or where a table refused
    // picks (the line says so).
    bool saveKept();
    bool saveOne(Kept& kept);
    void waitFor(const std::string& folder, bool reading, bool thisProgram);
    void retry();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // One last try, then the user told what was not saved.
    void closing();

    std::shared_ptr<Program_Merge> m_merge;
    std::string m_column;
    QWidget* m_window = nullptr;
    Ask m_ask;
    PickWriteNotice* m_notice = nullptr;
    std::vector<Kept> m_kept;
    // The kept gather being saved, out of m_kept meanwhile (see saveKept), still counted.
    const Kept* m_inHand = nullptr;
    std::weak_ptr<Gather> m_shown;
    // The table whose hold was met last, and whether a reading held it.
    std::string m_folder;
    bool m_reading = false;
    // The holder is another thread of this program (its own reading), not another run.
    bool m_thisProgram = false;
    // What the line says of the picks a table refused in this round of saves ("" when none).
    QString m_refused;
    bool m_saving = false;
    bool m_askedShown = false;
};

} // namespace Velmora

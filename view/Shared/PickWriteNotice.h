#pragma once

// A window's line about the picks of the trace tables it reads on the interface thread, and the
// reading that waits for no pick write: while a pick import writes a table of the merge, the
// gather is left empty, the line says that the picks are being written and, if asked, the
// window's own reading runs again shortly after; what settling a stopped import did in this
// process is said once in the same line. Each caller's wait is its own: a read that its caller
// repeats itself (a gather under the pointer) never ends the wait of the window's own reading,
// whose re-read stays pending until one of its reads is whole.

#include <QLabel>

#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Gather;
class Program_Merge;

class PickWriteNotice : public QLabel {
public:
    // again: the window's reading of its gather, run 100 ms after a read that met a write.
    explicit PickWriteNotice(std::function<void()> again, QWidget* parent = nullptr);

    // The merge's gather under FolderLock::NoWait: false, the gather emptied and the line saying
    // why, while a pick import writes one of its tables; with again false the caller reads it
    // once more itself (a gather under a moving pointer).
    bool read(Program_Merge& merge, const std::shared_ptr<Gather>& into, int64_t id, bool convertIDs,
              const std::string& order, bool again = true);
    // Every trace table of the merge held for a reading of many calls (Program_Merge::
    // traceTables_hold), taken without a wait: null, the line saying why and the window's
    // reading run again shortly after, while a pick import writes one of them; null, the line
    // saying why until a later reading goes through whole, where one cannot be read (a stopped
    // import's picks that cannot be put back).
    std::shared_ptr<void> hold(Program_Merge& merge);
    // For a window that saves its user's picks on the interface thread (WaitingPicks): a save
    // that met another run's hold makes the line say text and runs `again` 100 ms later;
    // savedWhole() hides the line once a save met no hold.
    void saveWaits(const QString& text);
    // A save that a table refused (its disk offers no locks): the line says text until a later
    // save or reading goes through whole; nothing is tried again, as it would be refused again.
    void saveRefused(const QString& text) { metWrite(false, text); }
    void savedWhole() { readWhole(true); }
    // What settling stopped imports did in this process since any window said it.
    void showNotes();
    // The line as it shows; "" while hidden.
    QString notice() const;
    bool waiting() const { return m_ownWaits || m_callerWaits; }

private:
    // The end of a read that met no write, and of one that met a write or was refused (the line
    // says text); own is the window's own reading (again), else a wait that nothing here tries
    // again (m_callerWaits).
    void readWhole(bool own);
    void metWrite(bool own, const QString& text);

    std::function<void()> m_again;
    // The window's own reading met a write and is read again until a read of it is whole.
    bool m_ownWaits = false;
    // A wait that nothing here tries again: a read that its caller repeats itself met a write, or
    // a reading or save was refused (tried again it would be refused again). The next whole read,
    // its caller's or the window's own, ends it.
    bool m_callerWaits = false;
    bool m_retryPending = false;
};

} // namespace Velmora

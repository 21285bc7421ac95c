#include "Shared/PickWriteNotice.h"

#include "Gather/Gather.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/PickJournal.h"
#include "Shared/Utf8.h"

#include <QTimer>

#include <atomic>

namespace Velmora {

namespace {
QString readingText(const std::string& folder)
{
    return "The picks of " + Utf8::toQt(folder) + " are being written by a pick import: the gather is read once it has ended";
}

// The settlement notes of this process that a window has shown: each is said once.
std::atomic<size_t> s_notesShown{0};
} // namespace

PickWriteNotice::PickWriteNotice(std::function<void()> again, QWidget* parent)
    : QLabel(parent)
    , m_again(std::move(again))
{
    // Hidden, so taking no room, until there is something to say about the picks.
    setWordWrap(true);
    hide();
    showNotes();
}

bool PickWriteNotice::read(Program_Merge& merge, const std::shared_ptr<Gather>& into, int64_t id, bool convertIDs,
                           const std::string& order, bool again)
{
    FolderLock::NoWait noWait;
    merge.gather(into, id, convertIDs, order);
    if (!noWait.metWriter()) {
        readWhole(again);
        return true;
    }
    // Some of its traces were not read: none is shown rather than a part.
    into->clearTraces();
    metWrite(again, readingText(noWait.folder()));
    return false;
}

std::shared_ptr<void> PickWriteNotice::hold(Program_Merge& merge)
{
    FolderLock::NoWait noWait;
    std::string unread;
    auto held = merge.traceTables_hold(&unread);
    if (noWait.metWriter()) {
        metWrite(true, readingText(noWait.folder()));
        return nullptr;
    }
    // A table that cannot be read would leave its dataset's traces out of what the window shows:
    // nothing is shown, and nothing is tried again by itself, as it would be refused again; the
    // line stays until a later reading goes through whole.
    if (!unread.empty()) {
        metWrite(false, "The gather is not shown, as a dataset's picks cannot be read: " + Utf8::toQt(unread));
        return nullptr;
    }
    readWhole(true);
    return held;
}

void PickWriteNotice::readWhole(bool own)
{
    const bool wasWaiting = waiting();
    // The window's own gather read whole: the write has ended for every caller, and the caller
    // that repeats its read does so at its next call. A caller's read leaves the window's own
    // reading waiting, with its re-read pending.
    if (own)
        m_ownWaits = false;
    m_callerWaits = false;
    if (wasWaiting && !waiting()) {
        clear();
        hide();
    }
    showNotes();
}

void PickWriteNotice::saveWaits(const QString& text)
{
    metWrite(true, text);
}

void PickWriteNotice::metWrite(bool own, const QString& text)
{
    if (!waiting() || this->text() != text) {
        setText(text);
        show();
    }
    (own ? m_ownWaits : m_callerWaits) = true;
    if (own && m_again && !m_retryPending) {
        m_retryPending = true;
        QTimer::singleShot(100, this, [this] {
            m_retryPending = false;
            if (m_ownWaits)
                m_again();
        });
    }
}

void PickWriteNotice::showNotes()
{
    const size_t first = s_notesShown.exchange(PickJournal::notesMade());
    QString text;
    for (const std::string& note : PickJournal::notesSince(first))
        text += (text.isEmpty() ? "" : "\n") + Utf8::toQt(note);
    if (text.isEmpty())
        return;
    setText(text);
    show();
}

QString PickWriteNotice::notice() const
{
    return isHidden() ? QString() : text();
}

} // namespace Velmora

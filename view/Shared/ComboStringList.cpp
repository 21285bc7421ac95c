/*
 * Refills and selects entries of a combo box under a mute flag, so that the index changes made
 * along the way do not reach currentChanged(). Qt's index signal goes to handleCurrChanged, which
 * passes it on while the flag is down.
 */
#include "Shared/ComboStringList.h"

#include "Shared/Utf8.h"

#include <QWheelEvent>

namespace Velmora {

ComboStringList::ComboStringList()
{
    setEditable(false);
    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(handleCurrChanged(int)));
}

ComboStringList::ComboStringList(std::vector<std::string>& items)
{
    setEditable(false);
    insertList(items);
    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(handleCurrChanged(int)));
}

void ComboStringList::insertList(std::vector<std::string>& items)
{
    QStringList list = Utf8::toQt(items);
    insertList(list);
}

void ComboStringList::clearList()
{
    QStringList none;
    insertList(none);
}

void ComboStringList::insertList(QStringList& items)
{
    m_mute = true;
    // Read before clear() wipes it. If the old text was "B" and the new items are A, B, B, the
    // first match, index 1, is selected.
    const QString remembered = count() > 0 ? currentText() : QString();
    clear();
    int found = -1;
    for (int i = 0; i < items.size(); ++i) {
        addItem(items[i]);
        if (found < 0 && items[i] == remembered)
            found = i;
    }
    if (found >= 0)
        setCurrentIndex(found);
    else if (!items.isEmpty())
        setCurrentIndex(0);
    m_mute = false;
}

void ComboStringList::tryToSelect(const QString& text)
{
    if (text.isEmpty())
        return;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            m_mute = true;
            setCurrentIndex(i);
            m_mute = false;
            return;
        }
    }
    if (isEditable()) {
        m_mute = true;
        setEditText(text);
        m_mute = false;
    }
}

void ComboStringList::handleCurrChanged(int)
{
    if (!m_mute)
        emit currentChanged();
}

// Accepting the event keeps it from travelling on to the parent, so a surrounding scroll area does
// not move either.
void ComboStringList::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

} // namespace Velmora

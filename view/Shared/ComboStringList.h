#pragma once

#include <QComboBox>
#include <QStringList>

#include <string>
#include <vector>

namespace Velmora {

// The combo box of every form: currentChanged() fires for every change of the current index,
// the program's own (clear(), insertItem(), setCurrentIndex()) included, except inside insertList
// and tryToSelect, which hold a mute flag; a window that refills through those calls its own
// reload itself. The mouse wheel never changes it.
class ComboStringList : public QComboBox {
    Q_OBJECT
public:
    ComboStringList();
    explicit ComboStringList(std::vector<std::string>& items);

    // Refills the list and keeps the current text when the new list has it, else item 0.
    void insertList(std::vector<std::string>& items);
    void insertList(QStringList& items);
    // Empties the list without a signal.
    void clearList();
    // Selects the first item equal to the text ignoring case; an editable combo takes an unknown
    // text into its edit.
    void tryToSelect(const QString& text);

signals:
    void currentChanged();

public slots:
    void handleCurrChanged(int index);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_mute = false;
};

} // namespace Velmora

#pragma once

#include <QComboBox>
#include <QStringList>

#include <string>
#include <vector>

namespace Velmora {

// The combo box of every form: currentChanged() fires only when the user changes the selection,
// never while the program refills or selects (a mute flag is held during those changes). The
// mouse wheel never changes it.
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

#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

// Offers suggested next steps as buttons and returns which one was chosen; carries the user's
// switch "Quit showing suggestions", stored in the per-user defaults when a button is pressed.
class SuggestionDialog : public QDialog {
    Q_OBJECT
public:
    SuggestionDialog(QWidget* parent, const QString& title, std::vector<std::string> choices);

    // 0 for the first choice, 1 for the second, ...; -999 when no choice was pressed.
    static int query(QWidget* parent, const QString& title, std::vector<std::string> choices);

    std::vector<std::string> m_choices;
    QCheckBox* m_quit = nullptr;
    int m_chosen = -999;

public slots:
    void handle_ok();
    void handle_cancel();
};

} // namespace Velmora

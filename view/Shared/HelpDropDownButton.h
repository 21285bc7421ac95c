#pragma once

#include <QPushButton>

#include <string>
#include <utility>
#include <vector>

namespace Velmora {

// A question-mark button whose menu offers several tutorial videos: each entry is a menu text and
// a video name; the first entry with the chosen text wins.
class HelpDropDownButton : public QPushButton {
    Q_OBJECT
public:
    HelpDropDownButton(QWidget* parent, const QString& text, std::vector<std::pair<std::string, std::string>> entries);

public slots:
    void handleClick();

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace Velmora

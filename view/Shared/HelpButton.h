#pragma once

#include <QPushButton>

#include <string>

namespace Velmora {

// A question-mark button that asks for the tutorial video of its panel.
class HelpButton : public QPushButton {
    Q_OBJECT
public:
    HelpButton(QWidget* parent, const QString& text, const std::string& video);

public slots:
    void handleClick();

private:
    std::string m_video;
};

} // namespace Velmora

#pragma once

#include <QPushButton>

namespace Velmora {

// Opens the SEG-Y header map editor in a new process.
class PushButtonSegyDictionary : public QPushButton {
    Q_OBJECT
public:
    PushButtonSegyDictionary();

public slots:
    void handleClick();
};

} // namespace Velmora

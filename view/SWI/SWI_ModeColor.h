#pragma once

// The colour of a dispersion mode on every surface-wave display: mode modulo 5 gives blue, red,
// green, magenta, cyan; a negative mode is black.

#include <QColor>

namespace Velmora {

inline QColor swi_mode_color(int mode)
{
    if (mode < 0)
        return QColor(0, 0, 0);
    static const QColor colours[5] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0), QColor(255, 0, 255),
                                      QColor(0, 255, 255)};
    return colours[mode % 5];
}

} // namespace Velmora

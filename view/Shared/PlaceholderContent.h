#pragma once

// The content of a top-level window that is not built yet: one centred label naming the window
// and the launch parameters it received, so that a started tool shows what it was asked to open.

#include <QLabel>
#include <QString>

#include <utility>
#include <vector>


namespace Velmora {

// A label "<window>" followed by one "<name>: <value>" line per parameter, centred.
QLabel* placeholderContent(const QString& window, const std::vector<std::pair<QString, QString>>& parameters,
                           QWidget* parent = nullptr);

} // namespace Velmora

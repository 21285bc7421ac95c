#pragma once

// What the two trace-header bands above and below a gather plot share: the header they resolve
// on the gather, the value range of the drawn traces, the header menu and its answer, and the
// background of the band.

#include <QColor>

#include <memory>
#include <string>

class QMouseEvent;
class QObject;
class QPainter;
class QWidget;

namespace Velmora {

class Gather;

namespace GatherHeaderBand {

// The header (table, column) of the gather, or with the other of "Shot" and "Station" when
// only that one holds the column; false when neither does.
bool resolve(Gather& gather, const std::string& table, const std::string& column, std::string& resolvedTable);

// The range of the header values of the drawn traces widened by 5 percent; false when no
// trace is drawn.
bool drawnRange(Gather& gather, int32_t slot, double& min, double& max);

// The vertical gradient of the band over w × h pixels from (x, 0).
void fillGradient(QPainter& p, int x, int w, int h, const QColor& top, const QColor& bottom);

// A menu of every header table and column of the gather run at the cursor; each action goes to
// the receiver's handleAction().
void runMenu(Gather& gather, QWidget* receiver, QMouseEvent* event);

// The header named by the menu action that sent the answer; reported and false when the sender
// is not such an action.
bool fromAction(QObject* sender, std::string& table, std::string& column, int line, const char* source);

// The band height clamped to 10 … 1000 pixels.
int clampHeight(int height);

} // namespace GatherHeaderBand
} // namespace Velmora

#pragma once

#include "Shared/BoxForm.h"

#include <QWidget>

#include <string>
#include <vector>

class QBoxLayout;
class QTextBrowser;

namespace Velmora {

class GridLayoutGroupBox;
class GroupBoxLayoutWidget;

// A widget that owns one box layout and builds a form by one-line add calls: each creates a
// standard control, connects its standard signal to the caller's slot when both are given, places
// it with a stretch factor and returns it (owned by this widget). Negative margins, spacings and
// stretches act as 0; its push buttons are never default or auto-default, so Return in a dialog
// presses none of them.
class BoxLayoutWidget : public QWidget, public BoxForm {
    Q_OBJECT
public:
    explicit BoxLayoutWidget(QWidget* parent);
    BoxLayoutWidget(QBoxLayout* layout, int margin, int spacing);

    void replaceWidget(QWidget* from, QWidget* to);
    GroupBoxLayoutWidget* addGroupBox(int stretch, const QString& title, QBoxLayout* layout, int margin, int spacing);
    GridLayoutGroupBox* addGridLayoutGroupBox(const QString& title, int stretch, int margin, int spacing);
    // Each line becomes a paragraph under an empty heading; lines go in as mark-up, unescaped.
    QTextBrowser* addTextBrowser(std::vector<std::string>& lines, int stretch);
};

} // namespace Velmora

#pragma once

// A band above or below a gather plot that prints one trace header of the drawn traces under
// each trace, leaving out texts that would come within 10 px of one already written; a press
// chooses the header.

#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"

#include <QColor>

#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Gather;
class Table;

class GatherText_HeaderWidget : public Painter_CompositeWidget_HeaderWidget {
    Q_OBJECT
public:
    explicit GatherText_HeaderWidget(int height);

    void setFadeColors(QColor top, QColor bottom);

    std::shared_ptr<Gather> m_gather;
    std::string m_headerTable = "Trace";
    std::string m_headerColumn = "Offset";
    QColor m_fadeTop = QColor(233, 233, 233);
    QColor m_fadeBottom = QColor(233, 200, 200);
    QColor m_textColor = QColor(0, 0, 0);
    // The pixel intervals written during one paint ("Min", "Max").
    std::shared_ptr<Table> m_cover;

    // The cover rows as merged intervals (start → end), so an overlap test is a log-time look-up
    // that answers as a scan of the rows would.
    bool covered(int left, int right) const;
    void addCover(int min, int max);
    void clearCover();

public slots:
    void handleAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::map<int, int> m_coverSet;
};

} // namespace Velmora

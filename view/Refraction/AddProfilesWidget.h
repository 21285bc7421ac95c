#pragma once

// The dialog content in which the user draws free-form profile lines over the merge's live shots
// and stations (a polyline each, ended by a double click) and sets the time axis and the bins of
// the new profiles. It only collects: the profile manager reads the lines and the five texts
// when the dialog is confirmed.

#include <QSplitter>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;

namespace Velmora {

class PR_Points;
class PR_Table;
class Painter_CompositeWidget;
class PolyLineUIH;
class Program_Merge;
class Table;
class UIH;

class AddProfilesWidget : public QSplitter {
    Q_OBJECT
public:
    // The collection name is the profile manager's; the widget does not use it.
    AddProfilesWidget(std::shared_ptr<Program_Merge> merge, const std::string& collectionName);
    ~AddProfilesWidget() override;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    QLineEdit* m_leTime0 = nullptr;
    QLineEdit* m_leMaxTime = nullptr;
    QLineEdit* m_leDigi = nullptr;
    QLineEdit* m_le_bin_spacing = nullptr;
    QLineEdit* m_le_bin_radius = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;
    std::shared_ptr<PolyLineUIH> m_polyLineUIH;
    std::shared_ptr<PR_Table> m_shotPoints;
    std::shared_ptr<PR_Table> m_stationPoints;
    std::vector<std::shared_ptr<PR_Points>> m_drawnLines;

public slots:
    void clear_all();
    void reload_plot();
    void handlePolyLine(UIH* sender);
};

} // namespace Velmora

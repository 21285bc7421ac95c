#pragma once

// The embeddable inversion-result widget: a map of one quantity of a stored result and a depth
// section along the line its host gives; the host installs the map's handlers and reads the two
// mouse-action buttons. Loading builds the map grids as the result sub-window does.

#include <QSplitter>

#include <memory>

class QCheckBox;
class QRadioButton;

namespace Velmora {

class ComboStringList;
class Line;
class Painter_CompositeWidget;
class Program_Merge;
class SWI_Inversion_Results_Collection;
class SWI_Model;
namespace SWI_WindowTools {
struct ResultLists;
}

class SWI_InversionSolutionWidget : public QSplitter {
    Q_OBJECT
public:
    SWI_InversionSolutionWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project);
    ~SWI_InversionSolutionWidget() override;

    QWidget* create_top();

    bool m_constructing = false;
    ComboStringList* m_solutions = nullptr;
    ComboStringList* m_plotType = nullptr;
    ComboStringList* m_velocityLayer = nullptr;
    ComboStringList* m_thicknessLayer = nullptr;
    Painter_CompositeWidget* m_map = nullptr;
    Painter_CompositeWidget* m_profile = nullptr;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_collection;
    QCheckBox* m_plotInterpolation = nullptr;
    QRadioButton* m_select = nullptr;
    QRadioButton* m_dragProfile = nullptr;
    std::shared_ptr<Line> m_line;

signals:
    void irc_changed();

public slots:
    void handle_new_line();
    void handle_overlay();
    void reload_solutions();
    void reload_overlay();
    void load_inversion();
    void reload_plot();
    void export_to_csv();

private:
    SWI_WindowTools::ResultLists lists() const;
};

} // namespace Velmora

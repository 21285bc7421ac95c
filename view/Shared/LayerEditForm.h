#pragma once

// The dialog of one layer edit of the tomography windows: the window's new-model option box
// above a form whose rows the action adds (attribute, optional inside-polygon box, layer combos
// by Z node, value edits). The dialog owns the controls and lives as long as the form, so the
// action reads them after OK.

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace Velmora {

class BoxLayoutWidget;
class ComboStringList;
class GridLayoutWidget;
class Polygon;
class WidgetDialog;

class LayerEditForm {
public:
    explicit LayerEditForm(QWidget* newModelBox);
    ~LayerEditForm();

    // "Attribute" with the names given.
    void addAttribute(std::vector<std::string> names);
    // The polygon check box exists only while there is a polygon.
    void addPolygonBox(const std::shared_ptr<Polygon>& polygon, const QString& text);
    // A layer combo, one entry per Z node, the first selected.
    ComboStringList* addLayer(const QString& label, std::vector<std::string> layers);
    QLineEdit* addEdit(const QString& label, const QString& text);
    // True after OK.
    bool exec(const QString& title);

    bool insideChecked() const;
    std::string attributeName() const;

    BoxLayoutWidget* content = nullptr;
    GridLayoutWidget* grid = nullptr;
    ComboStringList* attribute = nullptr;
    QCheckBox* inside = nullptr;
    int row = 0;

private:
    std::unique_ptr<WidgetDialog> m_dialog;
};

// The merge's selection polygon as the layer edits use it: null when it has no vertex.
std::shared_ptr<Polygon> layerEditPolygon(const std::shared_ptr<Polygon>& polygon);

} // namespace Velmora

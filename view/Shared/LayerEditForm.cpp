/*
 * Collects the controls of one edit dialog and then runs it. The caller adds rows first, each
 * taking the next grid row through the shared counter, then calls exec() and reads the values from
 * the same controls. Rows that were never added leave null pointers, which the reading methods
 * answer with a default.
 */
#include "Shared/LayerEditForm.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora {

LayerEditForm::LayerEditForm(QWidget* newModelBox)
{
    content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(newModelBox, 0);
    grid = content->addGridLayoutWidget(0, 3, 3);
}

LayerEditForm::~LayerEditForm()
{
    // Before the dialog runs, nothing owns the form but this object.
    if (!m_dialog)
        delete content;
}

void LayerEditForm::addAttribute(std::vector<std::string> names)
{
    attribute = grid->addLabelComboStringList("Attribute", row++, names, nullptr, nullptr);
}

void LayerEditForm::addPolygonBox(const std::shared_ptr<Polygon>& polygon, const QString& text)
{
    // Without a polygon no row is used up and inside stays null, so insideChecked() returns false.
    if (!polygon)
        return;
    inside = grid->addCheckBox(text, row++, 1, nullptr, nullptr);
}

ComboStringList* LayerEditForm::addLayer(const QString& label, std::vector<std::string> layers)
{
    ComboStringList* combo = grid->addLabelComboStringList(label, row++, layers, nullptr, nullptr);
    combo->setCurrentIndex(0);
    return combo;
}

QLineEdit* LayerEditForm::addEdit(const QString& label, const QString& text)
{
    return grid->addLabelLineEdit(label, text, row++, nullptr, nullptr);
}

bool LayerEditForm::exec(const QString& title)
{
    // Kept as a member so that the controls can still be read after exec() returns; once it is
    // set, the destructor no longer deletes content.
    m_dialog = std::make_unique<WidgetDialog>(nullptr, title, content, true);
    return m_dialog->exec() == QDialog::Accepted;
}

bool LayerEditForm::insideChecked() const { return inside && inside->isChecked(); }

std::string LayerEditForm::attributeName() const
{
    return attribute ? Utf8::toStd(attribute->currentText()) : std::string();
}

std::shared_ptr<Polygon> layerEditPolygon(const std::shared_ptr<Polygon>& polygon)
{
    // A polygon with no vertex becomes null, which makes addPolygonBox() leave out its check box.
    return polygon && polygon->size() > 0 ? polygon : nullptr;
}

} // namespace Velmora

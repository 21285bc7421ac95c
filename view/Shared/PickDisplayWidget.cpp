/*
 * Shows one grid row per pick column with its name, colour, visibility and marker size, and
 * announces edits through changed. The rows live in parallel vectors that add fills and clear
 * empties together. Options are read from and saved to store children named after the columns, and
 * setOptions turns the current rows into pick entries of a wiggle renderable. Applying them is up
 * to whoever listens to changed.
 */
#include "Shared/PickDisplayWidget.h"

#include "Graphics/PR_Wiggles.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ColorPicker.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace Velmora {

namespace {

// Default colours, taken in turn by row number: row 0 is red, row 5 cyan, and row 6 starts again
// with red.
const QColor kColours[6] = {QColor(255, 0, 0),   QColor(255, 255, 0), QColor(255, 0, 255),
                            QColor(0, 255, 0),   QColor(0, 0, 255),   QColor(0, 255, 255)};

} // namespace

PickDisplayWidget::PickDisplayWidget(std::vector<std::string> names, bool stretch)
    : BoxLayoutWidget(new QVBoxLayout(), 2, 2)
{
    // Keeps handleModified silent while the rows are created, so no changed signal leaves a
    // half-built widget.
    m_building = true;
    build(std::move(names), stretch);
    m_building = false;
}

PickDisplayWidget::~PickDisplayWidget() = default;

void PickDisplayWidget::build(std::vector<std::string> names, bool stretch)
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Select all", 0, this, SLOT(turnAllOn()));
    row->addPushButton("Unselect all", 0, this, SLOT(turnAllOff()));
    row->addStretch(10);
    m_grid = addGridLayoutWidget(0, 3, 3);
    m_count = 0;
    for (const std::string& name : names)
        add(name, kColours[m_count % 6], true);
    if (stretch)
        addStretch(10);
    Tools_Qt::fontResize(this, -1, true);
}

QLineEdit* PickDisplayWidget::add(const std::string& name, QColor colour, bool visible)
{
    QLabel* label = m_grid->addLabel(Utf8::toQt(name), m_count, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* picker = new ColorPicker(colour);
    connect(picker, &ColorPicker::colorChanged, this, &PickDisplayWidget::handleModified);
    m_grid->addWidget(picker, m_count, 1);
    QCheckBox* box = m_grid->addCheckBox("Visible?", m_count, 2, this, SLOT(handleModified()));
    box->setChecked(visible);
    QLineEdit* size = m_grid->addLineEdit("7", m_count, 3, this, SLOT(handleModified()));
    // Index i must mean the same row in all five vectors, because the other methods loop over
    // m_names and index the rest with it.
    m_names.push_back(name);
    m_labels.push_back(label);
    m_colors.push_back(picker);
    m_visible.push_back(box);
    m_sizes.push_back(size);
    ++m_count;
    return size;
}

void PickDisplayWidget::clear()
{
    // Deleting a widget also takes it out of its parent and layout, so the grid itself stays
    // usable.
    for (size_t i = 0; i < m_names.size(); ++i) {
        delete m_labels[i];
        delete m_colors[i];
        delete m_visible[i];
        delete m_sizes[i];
    }
    m_names.clear();
    m_labels.clear();
    m_colors.clear();
    m_visible.clear();
    m_sizes.clear();
    // The next add starts at the top row again, and at the first colour if it comes from build.
    m_count = 0;
}

void PickDisplayWidget::turnAllOn()
{
    for (QCheckBox* box : m_visible)
        box->setChecked(true);
    // Emitted even when all boxes were already ticked, so listeners hear of each call at least
    // once.
    emit changed();
}

void PickDisplayWidget::turnAllOff()
{
    for (QCheckBox* box : m_visible)
        box->setChecked(false);
    emit changed();
}

void PickDisplayWidget::handleModified()
{
    if (!m_building)
        emit changed();
}

void PickDisplayWidget::readOptionsFromStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // Loading stored options is not a user edit, so handleModified stays quiet; a caller that
    // wants them drawn must apply them itself.
    m_building = true;
    for (size_t i = 0; i < m_names.size(); ++i) {
        // A column with no stored child keeps its present colour, tick and size.
        if (!store->tree_exists(m_names[i]))
            continue;
        std::shared_ptr<DataStore> child = store->tree_get(m_names[i]);
        // A child that lacks the visible key unticks the box, unlike a new row from build, which
        // starts ticked.
        m_visible[i]->setChecked(child->value_getBool("visible", false));
        m_sizes[i]->setText(Utf8::toQt(child->value_get("size", "7")));
        Tools_Qt::dataStore_ColorPicker_read(m_colors[i], child);
    }
    m_building = false;
}

void PickDisplayWidget::saveOptionsToStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    for (size_t i = 0; i < m_names.size(); ++i) {
        std::shared_ptr<DataStore> child = store->tree_get(m_names[i]);
        child->value_putBool("visible", m_visible[i]->isChecked());
        child->value_put("size", Utf8::toStd(m_sizes[i]->text()));
        Tools_Qt::dataStore_ColorPicker_save(m_colors[i], child);
    }
}

void PickDisplayWidget::setOptions(const std::string& table, std::shared_ptr<PR_Wiggles> wiggles, bool clearFirst,
                                   std::map<std::string, bool>& showAnyway)
{
    if (!wiggles)
        return;
    // Without clearing, the entries are added to those already there, so calls for several tables
    // can build up one list.
    if (clearFirst)
        wiggles->m_pickEntries.clear();
    for (size_t i = 0; i < m_names.size(); ++i) {
        // The marker size is kept within 3 to 25, with 7 as the default: a typed 40 gives 25.
        const int size = Tools_Qt::getIntLimits(m_sizes[i], 7, 3, 25);
        const bool visible = m_visible[i]->isChecked() || showAnyway.count(m_names[i]) > 0;
        wiggles->pick_AddEntry(table, m_names[i], m_colors[i]->m_color, visible, size);
    }
}

void PickDisplayWidget::setOptions(std::shared_ptr<PR_Wiggles> wiggles, bool clearFirst,
                                   std::map<std::string, bool>& showAnyway)
{
    setOptions(WG::Trace, std::move(wiggles), clearFirst, showAnyway);
}

} // namespace Velmora

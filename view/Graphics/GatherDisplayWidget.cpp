/*
 * Builds the controls for a gather's horizontal axis, wiggle drawing and scaling, and turns their
 * state into settings of a PR_Wiggles. Edits reach handleGeneric or handleHorizontalAxisCombo,
 * which emit changed() unless m_updating is set; the values are read from the controls only when
 * prepPR is called. setGather hands the header selectors the header map of each new gather and,
 * once, their starting choice. The two store methods write and read the same controls under the
 * same keys, so a key changed in one must change in the other.
 */
#include "Graphics/GatherDisplayWidget.h"

#include "Gather/Gather.h"
#include "Graphics/PR_Wiggles.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace Velmora {

GatherDisplayWidget::GatherDisplayWidget(bool addStretchBelow) : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    // Stays set until the end of the constructor, because setChecked(true) below acts on boxes
    // already given handleGeneric as their slot and would otherwise announce a change from a
    // half-built widget.
    m_updating = true;
    GridLayoutGroupBox* axis = addGridLayoutGroupBox("Horizontal axis selection", 0, 3, 3);
    m_axisCombo = axis->addLabelCombo("Select axis method", 0, nullptr, nullptr);
    m_axisCombo->addItem("Uniform trace spacing");
    m_axisCombo->addItem("Use header value");
    m_axisCombo->setCurrentIndex(0);
    // Connected after the items are in, as the first item added to an empty combo already moves
    // its index from -1 to 0. QOverload picks the int signal, which Qt 5 also has in a QString
    // form.
    connect(m_axisCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GatherDisplayWidget::handleHorizontalAxisCombo);
    m_axisHeaderWidget = new HeaderSelectorWidget_Grid(axis, 1, "Axis header", "", true);
    m_sort1HeaderWidget = new HeaderSelectorWidget_Grid(axis, 2, "Header #1", "", true);
    m_sort2HeaderWidget = new HeaderSelectorWidget_Grid(axis, 3, "Header #2", "", true);
    for (HeaderSelectorWidget_Grid* s : {m_axisHeaderWidget, m_sort1HeaderWidget, m_sort2HeaderWidget}) {
        // Nothing here deletes the selectors; as children of this widget they are destroyed with
        // it.
        s->setParent(this);
        connect(s, &HeaderSelectorWidget_Grid::changed, this, &GatherDisplayWidget::handleGeneric);
    }
    // Matches index 0, uniform spacing, where the axis header is not used. It is set by hand
    // because the combo's handler has not run and would return early while m_updating is set.
    enableSelector(m_axisHeaderWidget, false);
    axis->gridLayout()->setColumnStretch(0, 0);
    axis->gridLayout()->setColumnStretch(1, 10);
    axis->gridLayout()->setColumnStretch(2, 10);

    GridLayoutGroupBox* wiggle = addGridLayoutGroupBox("Wiggle display", 0, 3, 3);
    m_wiggleOverlap = wiggle->addLabelLineEdit("Wiggle overlap", "2.8", 0, this, SLOT(handleGeneric()));
    m_wiggleClip = wiggle->addLabelLineEdit("Wiggle clipping", "1.3", 1, this, SLOT(handleGeneric()));
    m_wiggleApplyClip = wiggle->addCheckBox("Apply", 1, 2, this, SLOT(handleGeneric()));
    m_fillPos = wiggle->addCheckBox("Fill positive", 2, 0, this, SLOT(handleGeneric()));
    m_fillPos->setChecked(true);
    m_colorPos = new ColorPicker(QColor(0, 0, 0));
    wiggle->addWidget(m_colorPos, 2, 1);
    m_fillNeg = wiggle->addCheckBox("Fill negative", 3, 0, this, SLOT(handleGeneric()));
    m_colorNeg = new ColorPicker(QColor(255, 0, 0));
    wiggle->addWidget(m_colorNeg, 3, 1);
    for (ColorPicker* p : {m_colorPos, m_colorNeg})
        connect(p, &ColorPicker::colorChanged, this, &GatherDisplayWidget::handleGeneric);

    GridLayoutGroupBox* more = addGridLayoutGroupBox("Additional", 0, 3, 3);
    m_wiggleMinSpacing =
        more->addLabelLineEdit("Minimum trace spacing (pixel)", "1", 0, this, SLOT(handleGeneric()));
    m_chkIndividualScaling = more->addCheckBox("Individual trace scaling", 1, 1, this, SLOT(handleGeneric()));
    m_chkIndividualScaling->setChecked(true);
    m_leTransition = more->addLabelLineEdit("Color - Wiggle transition", "500", 2, this, SLOT(handleGeneric()));

    Tools_Qt::fontResize(this, -1, true);
    if (addStretchBelow) {
        addStretch(10);
        Tools_Qt::fontResize(this, -1, true);
    }
    m_updating = false;
}

void GatherDisplayWidget::enableSelector(HeaderSelectorWidget_Grid* selector, bool enabled)
{
    selector->m_table->setEnabled(enabled);
    selector->m_column->setEnabled(enabled);
}

void GatherDisplayWidget::setSelector(HeaderSelectorWidget_Grid* selector, const std::string& table,
                                      const std::string& column)
{
    selector->setTable(Utf8::toQt(table));
    selector->setColumn(Utf8::toQt(column));
}

void GatherDisplayWidget::handleGeneric()
{
    if (m_updating)
        return;
    // The field is greyed out while clipping is off, but its number is kept: prepPR still passes
    // it on, with m_applyClip telling whether it applies.
    m_wiggleClip->setEnabled(m_wiggleApplyClip->isChecked());
    emit changed();
}

void GatherDisplayWidget::handleHorizontalAxisCombo(int index)
{
    if (m_updating)
        return;
    // The axis header and the two sort headers exclude each other: index 1 enables only the first,
    // index 0 only the other two. An index of -1, a combo with no selection, disables all three.
    enableSelector(m_axisHeaderWidget, index == 1);
    enableSelector(m_sort1HeaderWidget, index == 0);
    enableSelector(m_sort2HeaderWidget, index == 0);
    emit changed();
}

void GatherDisplayWidget::setGather(std::shared_ptr<Gather> gather)
{
    m_gather = gather;
    // A null gather is stored but uses up nothing: m_firstGather stays as it was, so the starting
    // headers are still chosen when a real gather arrives.
    if (!gather)
        return;
    for (HeaderSelectorWidget_Grid* s : {m_axisHeaderWidget, m_sort1HeaderWidget, m_sort2HeaderWidget})
        s->setHeaderMap(gather->m_dictionary);
    // Later gathers only refresh the header maps, so that the defaults below do not overwrite what
    // the user has selected since.
    if (!m_firstGather)
        return;
    if (m_defaultTraceOffset) {
        for (HeaderSelectorWidget_Grid* s : {m_axisHeaderWidget, m_sort1HeaderWidget, m_sort2HeaderWidget})
            setSelector(s, "Trace", "Offset");
    } else {
        setSelector(m_sort1HeaderWidget, "Station", "LineNumber");
        setSelector(m_sort2HeaderWidget, "Station", "PointNumber");
        // Both names must be longer than one character to count as given; an empty or
        // one-character name leaves the Station headers in place. When both count, they replace
        // the sort headers just set and fill the axis header too.
        if (m_defaultTable.size() > 1 && m_defaultColumn.size() > 1)
            for (HeaderSelectorWidget_Grid* s : {m_axisHeaderWidget, m_sort1HeaderWidget, m_sort2HeaderWidget})
                setSelector(s, m_defaultTable, m_defaultColumn);
    }
    m_firstGather = false;
}

// Does more than copy settings: with uniform spacing it also has the renderable's ensemble sorted,
// so pr->m_ensemble must be set beforehand for the traces to be put in order.
void GatherDisplayWidget::prepPR(std::shared_ptr<PR_Wiggles> pr)
{
    if (!pr)
        return;
    pr->m_individualScaling = m_chkIndividualScaling->isChecked();
    pr->m_colorWiggleTransition = Tools_Qt::getIntLimits(m_leTransition, 200, 10, 20000);
    pr->m_wiggleOverlap = static_cast<float>(Tools_Qt::getDoubleLimits(m_wiggleOverlap, 1.5, 0.5, 20));
    pr->m_wiggleClip = static_cast<float>(Tools_Qt::getDoubleLimits(m_wiggleClip, 1.5, 0.5, 20));
    pr->m_applyClip = m_wiggleApplyClip->isChecked();
    pr->m_fillPositive = m_fillPos->isChecked();
    pr->m_colorPositive = m_colorPos->m_color;
    pr->m_fillNegative = m_fillNeg->isChecked();
    pr->m_colorNegative = m_colorNeg->m_color;
    pr->m_minTraceSpacing = Tools_Qt::getIntLimits(m_wiggleMinSpacing, 1, 1, 100);
    // With a header axis the method ends here: the ensemble is not sorted, and m_sortTable and
    // m_sortColumn keep whatever the renderable held before.
    if (m_axisCombo->currentIndex() != 0) {
        pr->m_axisMode = 1;
        pr->m_axisTable = m_axisHeaderWidget->m_table->currentText();
        pr->m_axisColumn = m_axisHeaderWidget->m_column->currentText();
        return;
    }
    pr->m_axisMode = 0;
    // The axis mode is already written at this point, so m_noSort holds back just the sorting and
    // the sort header names.
    if (m_noSort)
        return;
    const std::string t1 = Utf8::toStd(m_sort1HeaderWidget->m_table->currentText());
    const std::string c1 = Utf8::toStd(m_sort1HeaderWidget->m_column->currentText());
    const std::string t2 = Utf8::toStd(m_sort2HeaderWidget->m_table->currentText());
    const std::string c2 = Utf8::toStd(m_sort2HeaderWidget->m_column->currentText());
    // Without an ensemble the sort is skipped, yet the primary header is still recorded below. The
    // secondary header, t2 and c2, serves the sort alone and is not passed on.
    if (pr->m_ensemble)
        pr->m_ensemble->sort_double(t1, c1, t2, c2, true);
    pr->m_sortTable = t1;
    pr->m_sortColumn = c1;
}

bool GatherDisplayWidget::is_trace_offset()
{
    // The combo is tested as well because the axis selector keeps its texts while uniform spacing
    // is chosen: Trace and Offset left in it at index 0 give false.
    return m_axisCombo->currentIndex() == 1 && m_axisHeaderWidget->m_table->currentText() == "Trace" &&
           m_axisHeaderWidget->m_column->currentText() == "Offset";
}

void GatherDisplayWidget::saveOptionsToStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    Tools_Qt::dataStore_ColorPicker_save(m_colorPos, store->tree_get("m_colorPos"));
    Tools_Qt::dataStore_ColorPicker_save(m_colorNeg, store->tree_get("m_colorNeg"));
    Tools_Qt::dataStore_CheckBox_save(m_wiggleApplyClip, store, "m_wiggleApplyClip");
    Tools_Qt::dataStore_CheckBox_save(m_fillPos, store, "m_fillPos");
    Tools_Qt::dataStore_CheckBox_save(m_fillNeg, store, "m_fillNeg");
    Tools_Qt::dataStore_CheckBox_save(m_chkIndividualScaling, store, "m_chkIndividualScaling");
    Tools_Qt::dataStore_LineEdit_save(m_wiggleOverlap, store, "m_wiggleOverlap");
    Tools_Qt::dataStore_LineEdit_save(m_wiggleClip, store, "m_wiggleClip");
    Tools_Qt::dataStore_LineEdit_save(m_wiggleMinSpacing, store, "m_wiggleMinSpacing");
    Tools_Qt::dataStore_LineEdit_save(m_leTransition, store, "m_leTransition");
    store->value_putInt32("m_axisCombo", m_axisCombo->currentIndex());
    // Each selector takes two entries, its key plus a suffix, for example
    // m_sort1HeaderWidget_table and m_sort1HeaderWidget_column. The names are saved as text, not
    // as list positions, so they do not depend on the order of the headers in a gather.
    const std::pair<HeaderSelectorWidget_Grid*, std::string> selectors[] = {
        {m_axisHeaderWidget, "m_axisHeaderWidget"},
        {m_sort1HeaderWidget, "m_sort1HeaderWidget"},
        {m_sort2HeaderWidget, "m_sort2HeaderWidget"}};
    for (const auto& [s, key] : selectors) {
        store->value_put(key + "_table", Utf8::toStd(s->m_table->currentText()));
        store->value_put(key + "_column", Utf8::toStd(s->m_column->currentText()));
    }
}

void GatherDisplayWidget::readOptionsFromStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // Loading sets many controls one after another; the flag keeps handleGeneric and
    // handleHorizontalAxisCombo from emitting changed() for each of them. None is emitted at the
    // end either, so the caller has to call prepPR itself to pass the loaded options on.
    m_updating = true;
    Tools_Qt::dataStore_ColorPicker_read(m_colorPos, store->tree_get("m_colorPos"));
    Tools_Qt::dataStore_ColorPicker_read(m_colorNeg, store->tree_get("m_colorNeg"));
    Tools_Qt::dataStore_CheckBox_read(m_wiggleApplyClip, store, "m_wiggleApplyClip", true);
    Tools_Qt::dataStore_CheckBox_read(m_fillPos, store, "m_fillPos", true);
    Tools_Qt::dataStore_CheckBox_read(m_fillNeg, store, "m_fillNeg", false);
    Tools_Qt::dataStore_CheckBox_read(m_chkIndividualScaling, store, "m_chkIndividualScaling", true);
    Tools_Qt::dataStore_LineEdit_read(m_wiggleOverlap, store, "m_wiggleOverlap", "2.0");
    Tools_Qt::dataStore_LineEdit_read(m_wiggleClip, store, "m_wiggleClip", "1.5");
    Tools_Qt::dataStore_LineEdit_read(m_wiggleMinSpacing, store, "m_wiggleMinSpacing", "2");
    Tools_Qt::dataStore_LineEdit_read(m_leTransition, store, "m_leTransition", "500");
    m_axisCombo->setCurrentIndex(store->value_getInt32("m_axisCombo", 0));
    // Each row gives a selector, its key prefix, and the table and column handed to the store as
    // defaults. The two sort rows name the same Station headers that setGather starts with, so the
    // two places should be kept in step.
    const std::tuple<HeaderSelectorWidget_Grid*, std::string, const char*, const char*> selectors[] = {
        {m_axisHeaderWidget, "m_axisHeaderWidget", "Trace", "Offset"},
        {m_sort1HeaderWidget, "m_sort1HeaderWidget", "Station", "LineNumber"},
        {m_sort2HeaderWidget, "m_sort2HeaderWidget", "Station", "PointNumber"}};
    for (const auto& [s, key, table, column] : selectors)
        setSelector(s, store->value_get(key + "_table", table), store->value_get(key + "_column", column));
    // The flag is a plain bool, not a counter: clearing it here would also end a block set by a
    // caller around this method.
    m_updating = false;
}

} // namespace Velmora

/*
 * Provides one form for two trend moveout editors. The base class builds, fills and saves the
 * form, and a flag fixed at construction decides whether it has the window controls. The two
 * derived classes pass that flag and add what differs: the operator, the clone and the class name.
 * The store is read once while the form is built and written in getParametersFromWidgets, under
 * the same keys.
 */
#include "Stream/StreamItem_UI_MoveoutTrend.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_MoveoutTrend.h"
#include "Stream/Stream_MoveoutTrend_Azimuth.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

// Leaves m_item unset, because the operator's type is known only to the derived class. Each
// derived constructor has to create it before the editor is registered.
StreamItem_UI_MoveoutTrendForm::StreamItem_UI_MoveoutTrendForm(std::shared_ptr<StreamSharedData> sharedData,
                                                               std::shared_ptr<DataStore> parameters, bool windowed)
    : StreamItem_UI(std::move(sharedData), std::move(parameters)), m_windowed(windowed)
{
}

void StreamItem_UI_MoveoutTrendForm::updateWidgets()
{
}

void StreamItem_UI_MoveoutTrendForm::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_putBool("CDP", m_chkCDP->isChecked());
    m_parameters->value_putBool("Shot", m_chkShot->isChecked());
    m_parameters->value_putBool("Station", m_chkStation->isChecked());
    // Without the flag these three controls are never created and their pointers stay null, so
    // reading them would crash. Their keys in the store are then left as they were.
    if (m_windowed) {
        m_parameters->value_putBool("m_chkCreateWindowedGather", m_chkCreateWindowedGather->isChecked());
        // The line edits are stored as UTF-8 text exactly as typed, with no conversion to numbers
        // here.
        m_parameters->value_put("m_leWindowT0", Utf8::toStd(m_leWindowT0->text()));
        m_parameters->value_put("m_leWindowNumSamp", Utf8::toStd(m_leWindowNumSamp->text()));
    }
    m_parameters->value_put("m_leBulk", Utf8::toStd(m_leBulk->text()));
}

QWidget* StreamItem_UI_MoveoutTrendForm::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // Read into locals before the boxes exist, so the three initial states depend only on what the
    // store held when the form was opened. All of them default to on.
    const bool cdp = m_parameters->value_getBool("CDP", true);
    const bool shot = m_parameters->value_getBool("Shot", true);
    const bool station = m_parameters->value_getBool("Station", true);
    m_chkCDP = form->addCheckBox("Use CDP to compute moveout", 0, this, SLOT(handleEditor()));
    m_chkCDP->setChecked(cdp);
    m_chkShot = form->addCheckBox("Use shot location to compute moveout", 0, this, SLOT(handleEditor()));
    m_chkShot->setChecked(shot);
    m_chkStation = form->addCheckBox("Use station location to compute moveout", 0, this, SLOT(handleEditor()));
    m_chkStation->setChecked(station);
    // The windowed form has its gap above the grid; the other form gets it below.
    if (m_windowed)
        form->addSpacing(30);

    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_leBulk = grid->addLabelLineEdit("Bulk time shift", "", 0, this, SLOT(handleEditor()));
    // The default is the text "0", since the shift is kept in the store as a string.
    m_leBulk->setText(Utf8::toQt(m_parameters->value_get("m_leBulk", "0")));
    if (m_windowed) {
        m_chkCreateWindowedGather = grid->addCheckBox("Create windowed gather", 1, 1, this, SLOT(handleEditor()));
        m_chkCreateWindowedGather->setChecked(m_parameters->value_getBool("m_chkCreateWindowedGather", false));
        // With nothing stored the window starts with time -300 and 200 samples, both given as text
        // like the bulk shift.
        m_leWindowT0 = grid->addLabelLineEdit(
            "Window time", Utf8::toQt(m_parameters->value_get("m_leWindowT0", "-300")), 2, this,
            SLOT(handleEditor()));
        m_leWindowNumSamp = grid->addLabelLineEdit(
            "Window num samples", Utf8::toQt(m_parameters->value_get("m_leWindowNumSamp", "200")), 3,
            this, SLOT(handleEditor()));
    } else {
        form->addSpacing(30);
    }
    form->addStretch(10);
    return m_editorWidget;
}

void StreamItem_UI_MoveoutTrendForm::reload()
{
    // Without a merge there is nothing to read again, but handleEditor still runs, so the reload
    // counts as an edit either way.
    if (m_sharedData->m_merge)
        m_sharedData->m_merge->moveoutTrend_Read();
    handleEditor();
}

StreamItem_UI_MoveoutTrend::StreamItem_UI_MoveoutTrend(std::shared_ptr<StreamSharedData> sharedData,
                                                       std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_MoveoutTrendForm(std::move(sharedData), std::move(parameters), true)
{
    // Created here rather than in the initializer list because it needs the members that the base
    // constructors have filled.
    m_item = std::make_shared<Stream_MoveoutTrend>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutTrend::clone(std::shared_ptr<DataStore> parameters)
{
    // Names the concrete class, so the copy gets the window controls and the plain trend operator
    // again.
    return std::make_shared<StreamItem_UI_MoveoutTrend>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_MoveoutTrend::className()
{
    return "StreamItem_UI_MoveoutTrend";
}

// Passes false for the window flag, which leaves the locations and the bulk shift as the only
// settings.
StreamItem_UI_MoveoutTrendAzimuth::StreamItem_UI_MoveoutTrendAzimuth(std::shared_ptr<StreamSharedData> sharedData,
                                                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_MoveoutTrendForm(std::move(sharedData), std::move(parameters), false)
{
    m_item = std::make_shared<Stream_MoveoutTrend_Azimuth>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutTrendAzimuth::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_MoveoutTrendAzimuth>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_MoveoutTrendAzimuth::className()
{
    // Must differ from the plain trend's name, because the registry keys its prototypes by this
    // string.
    return "StreamItem_UI_MoveoutTrendAzimuth";
}

} // namespace Velmora

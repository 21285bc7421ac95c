/*
 * Turns a choice of stack and version plus a map location into two processed sections. Control
 * runs one way: the stack handler fills the version list and calls the version handler, which
 * calls setWorldLocation, which loads the sections and ends in processInputGathers. So a change at
 * one step renews what comes after it, and a change of the stream needs only the last step.
 */
#include "Stack/SMW_Stack.h"

#include "Gather/Gather.h"
#include "Graphics/PR_Wiggles.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"
#include "Stack/StackSections.h"
#include "Stack/Stack_Old.h"

#include <QRadioButton>

namespace Velmora {

SMW_Stack::SMW_Stack(std::shared_ptr<Program_Merge> merge, StreamEditorWidget* streamEditor, int index)
    : m_merge(std::move(merge)), m_streamEditor(streamEditor), m_index(index)
{
    m_inlineWiggles = StackSections::sectionWiggles(true);
    m_crosslineWiggles = StackSections::sectionWiggles(false);
    m_radio = new QRadioButton();
    m_comboStack = new ComboStringList();
    m_comboVersion = new ComboStringList();
    connect(m_radio, &QRadioButton::pressed, this, &SMW_Stack::handleRadio);
    connect(m_comboStack, &ComboStringList::currentChanged, this, &SMW_Stack::handleComboStack);
    connect(m_comboVersion, &ComboStringList::currentChanged, this, &SMW_Stack::handleComboVersion);
    // The flag is up for this first load only: it makes the reload try for the entry "Stack" and
    // lets the location be centred. Later reloads keep the location.
    m_initialising = true;
    handleReloadComboStack();
    m_initialising = false;
}

SMW_Stack::~SMW_Stack() = default;

void SMW_Stack::handleReloadComboStack()
{
    std::vector<std::string> stacks = m_merge ? m_merge->stack_list() : std::vector<std::string>();
    m_comboStack->insertList(stacks);
    if (m_initialising)
        m_comboStack->tryToSelect("Stack");
    handleComboStack();
}

void SMW_Stack::handleComboStack()
{
    if (m_comboStack->count() > 0 && m_merge) {
        m_stack = m_merge->stack_get(Utf8::toStd(m_comboStack->currentText()));
        std::vector<std::string> versions = m_stack ? m_stack->threeD_List() : std::vector<std::string>();
        m_comboVersion->insertList(versions);
        // Before the first map click a panel stands at the centre node of the stack it opened.
        if (m_initialising)
            StackSections::centre(m_stack, m_x, m_y);
    } else {
        m_stack.reset();
        m_comboVersion->clearList();
    }
    handleComboVersion();
}

void SMW_Stack::handleComboVersion()
{
    // An empty name stands for no version: setWorldLocation then loads nothing and the input
    // sections stay null.
    m_versionName = m_comboVersion->count() > 0 ? Utf8::toStd(m_comboVersion->currentText()) : std::string();
    setWorldLocation(m_x, m_y);
    if (m_radio->isChecked())
        emit changed(m_index);
}

void SMW_Stack::setWorldLocation(double x, double y)
{
    m_inline.reset();
    m_inlineProcessed.reset();
    m_crossline.reset();
    m_crosslineProcessed.reset();
    m_x = x;
    m_y = y;
    if (m_stack && m_stack->m_modelGrid && !m_versionName.empty()) {
        // The indices come first, since the stored position and both sections are taken from them.
        // With nodes 25 apart from 0, x = 110 gives the node at 100, and a later change of version
        // starts from 100.
        StackSections::nearestNode(*m_stack->m_modelGrid, x, y, m_ix, m_iy);
        StackSections::nodePosition(*m_stack->m_modelGrid, m_ix, m_iy, m_x, m_y);
        m_inline = m_stack->gather_IndexX(m_ix, m_versionName);
        m_crossline = m_stack->gather_IndexY(m_iy, m_versionName);
    }
    processInputGathers();
}

void SMW_Stack::processInputGathers()
{
    m_inlineProcessed = StackSections::processed(m_streamEditor, m_inline);
    m_crosslineProcessed = StackSections::processed(m_streamEditor, m_crossline);
    m_inlineWiggles->setEnsemble(m_inlineProcessed);
    m_crosslineWiggles->setEnsemble(m_crosslineProcessed);
}

void SMW_Stack::handleRadio()
{
    // The pressed signal comes before the check mark changes, so the index tells the receiver
    // which panel is meant.
    emit radio(m_index);
}

} // namespace Velmora

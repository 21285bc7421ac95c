/*
 * Builds the stream panel and carries edits from its forms to listeners and the stream file. The
 * rows of the control widget report through changed() to handleChanged(), which shows the selected
 * item's form and runs applyEdits(); a form's own signal goes to applyEdits() directly.
 * applyEdits() collects the forms' values, emits changed() and then writes the file, unless
 * m_fileNotLoaded holds the write back. Rows, add menu and file reads share one sequence and one
 * registry, so m_selected is an index into m_sequence->m_items.
 */
#include "Stream/StreamEditorWidget.h"

#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/SingleChildWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorControlWidget.h"
#include "Stream/StreamEditor_AddButton.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamSharedData.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora {

StreamEditorWidget::StreamEditorWidget() : QSplitter(Qt::Vertical, nullptr)
{
    m_sharedData = std::make_shared<StreamSharedData>();
    m_sequence = std::make_shared<StreamItemSequence_UI>();
    m_registry = StreamItem_UI_List::instance(m_sharedData);

    auto* top = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    BoxLayoutWidget* row = top->addHorizontalBoxLayoutWidget(0, 0, 0);
    row->addPushButton("Open", 0, this, SLOT(open()));
    row->addPushButton("Save", 0, this, SLOT(save()));
    row->addPushButton("Save as", 0, this, SLOT(saveAs()));
    row->addStretch(10);
    // No receiver is given because a click opens the menu set below; each menu entry calls
    // handleAdd() instead.
    m_addButton = row->addPushButton("Add", 0, nullptr, nullptr);
    m_addMenu = new QMenu(QString(), m_addButton);
    StreamEditor_AddButton::fillMenu(m_addMenu, *m_registry, this, SLOT(handleAdd()));
    m_addButton->setMenu(m_addMenu);

    m_controlWidget = new StreamEditorControlWidget(m_sharedData, m_sequence, 15, m_registry);
    top->addWidget(m_controlWidget, 10);
    connect(m_controlWidget, SIGNAL(changed()), this, SLOT(handleChanged()));

    auto* bottom = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    bottom->addPushButton("Apply all parameter modifications", 0, this, SLOT(applyEdits()));
    m_editorArea = new SingleChildWidget();
    bottom->addWidget(m_editorArea, 10);

    addWidget(top);
    addWidget(bottom);
    Tools_Qt::fontResize(this, -1, true);
    // Stretch 0 against 10 gives added height to the form pane, while the rows keep theirs.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
}

// This must run before the QWidget base destructor, which deletes child widgets: a form still
// parented inside the panel would be deleted with it and leave its editor with a dangling pointer.
StreamEditorWidget::~StreamEditorWidget()
{
    // The forms belong to their editors, which may outlive the panel's widgets.
    m_editorArea->removeWidget();
    m_sequence->clearEditorWidgetParent();
}

// The shown form is taken out first, because a successful read replaces the editors that own the
// forms. m_fileNotLoaded is taken from this read, so it must be set after it and before anything
// can trigger an automatic save. Nothing is emitted here; open() follows with handleChanged(),
// setFileName() does not.
void StreamEditorWidget::loadFile(const std::string& path)
{
    m_fileName = path;
    m_editorArea->removeWidget();
    m_sequence->read(path, m_registry);
    m_fileNotLoaded = !m_sequence->readWhole();
    m_controlWidget->m_selected = 0;
    m_controlWidget->resetWidgets();
}

void StreamEditorWidget::setFileName(const std::string& path)
{
    loadFile(path);
    if (m_fileNotLoaded)
        Errors::printLine("Stream file not loaded whole, left unchanged until saved explicitly: " + path);
}

void StreamEditorWidget::open()
{
    const QString path = Tools_Path::instance()->getOpenFileName(this, "Select stream file", "Stream files (*.stream)");
    // A path of at most one character counts as no choice and leaves stream and file name as they
    // were.
    if (path.size() <= 1)
        return;
    loadFile(Utf8::toStd(path));
    if (m_fileNotLoaded)
        QMessageBox::warning(this, "Stream file not loaded",
                             "The stream file " + path.toHtmlEscaped() +
                                 " could not be read whole. It stays unchanged until you save it explicitly "
                                 "with \"Save\" or \"Save as\".");
    handleChanged();
}

void StreamEditorWidget::writeFile()
{
    if (m_fileName.size() <= 2)
        return;
    m_sequence->save(m_fileName);
}

// An explicit save lifts the hold on automatic saves, so from here on applyEdits() writes this
// file again, even if it had not loaded whole.
void StreamEditorWidget::save()
{
    if (m_fileName.size() <= 2)
        return;
    m_fileNotLoaded = false;
    writeFile();
}

void StreamEditorWidget::saveAs()
{
    const QString path = Tools_Path::instance()->getSaveFileName(this, "New stream file name", "stream");
    if (path.size() <= 1)
        return;
    // The name changes before save(), so the stream goes to the new file, which later automatic
    // saves then use too.
    m_fileName = Utf8::toStd(path);
    save();
}

void StreamEditorWidget::newStream() {}

void StreamEditorWidget::handleAdd()
{
    // The entry's text is the title by which the item is added. Called other than through an
    // action's signal, this does nothing.
    if (auto* action = qobject_cast<QAction*>(sender()))
        m_controlWidget->handleAddStreamItem(action->text());
}

void StreamEditorWidget::add(const QString& className, bool send_event)
{
    m_controlWidget->handleAddStreamItem_ClassName(className, send_event);
}

void StreamEditorWidget::applyEdits()
{
    // All editors are read, not just the selected one, so listeners to changed() and the file get
    // the values of every form.
    for (const auto& editor : m_sequence->m_items)
        editor->getParametersFromWidgets();
    emit changed();
    if (!m_fileNotLoaded)
        writeFile();
}

void StreamEditorWidget::handleChanged()
{
    const int selected = m_controlWidget->m_selected;
    if (m_sequence->count() > 0 && selected >= 0 && selected < m_sequence->count()) {
        auto editor = m_sequence->m_items[selected];
        // Read before editorWidget() is called, to tell a form's first showing from later ones.
        // Connecting on each selection would run applyEdits() once per earlier showing for a
        // single edit.
        const bool existed = editor->m_editorWidget != nullptr;
        m_editorArea->setWidget(editor->editorWidget());
        if (!existed)
            connect(editor.get(), SIGNAL(parametersModified()), this, SLOT(applyEdits()));
        applyEdits();
    } else {
        m_editorArea->removeWidget();
    }
}

std::shared_ptr<StreamItemSequence> StreamEditorWidget::stream_STL()
{
    return m_sequence->flowSequence_STL(m_sharedData);
}

void StreamEditorWidget::toggle_selected()
{
    m_controlWidget->toggle_selected();
}

void StreamEditorWidget::delete_all()
{
    // Deleting from the end keeps the index valid on each pass: three items go as 2, 1, 0.
    while (m_sequence->count() > 0)
        m_sequence->deleteSelected(m_sequence->count() - 1);
    emit m_sequence->sequenceModified();
    m_editorArea->removeWidget();
    m_controlWidget->m_selected = 0;
    m_controlWidget->resetWidgets();
}

} // namespace Velmora

/*
 * Holds a list of files or folders in m_list and mirrors it in a list view that is only a display.
 * Each change goes to m_list first, and refresh() then redraws the view from it. Changes made
 * through the buttons emit valueChanged, while addFile, setList and insertList stay silent.
 */
#include "Shared/MultiFileSelectionWidget.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QListWidget>

namespace Velmora {

MultiFileSelectionWidget::MultiFileSelectionWidget(const QString& title) : QGroupBox(title)
{
    auto* layout = new QVBoxLayout();
    layout->setSpacing(3);
    layout->setContentsMargins(3, 3, 3, 3);
    setLayout(layout);
    auto* row = new BoxLayoutWidget(new QHBoxLayout(), 0, 0);
    row->addPushButton("Add....", 0, this, SLOT(handleAdd()));
    row->addPushButton("Clear", 0, this, SLOT(handleClear()));
    row->addStretch(10);
    layout->addWidget(row);
    m_view = new QListWidget();
    layout->addWidget(m_view, 10);
}

void MultiFileSelectionWidget::refresh()
{
    m_view->clear();
    for (const QString& entry : m_list)
        m_view->addItem(entry);
}

void MultiFileSelectionWidget::handleAdd()
{
    // The test runs against the growing list, so two names in one pick that differ only in case,
    // such as "a.dat" and "A.DAT", add one entry.
    if (m_fileMode) {
        const QStringList chosen = Tools_Path::instance()->getOpenFileNames(this, "Select files", m_filter);
        for (const QString& file : chosen)
            if (!m_list.contains(file, Qt::CaseInsensitive))
                m_list.append(file);
        refresh();
        emit valueChanged(this);
        return;
    }
    const QString folder = Tools_Path::instance()->getPath("Binary path");
    // Drops a cancelled choice, which is empty, and a bare "C:"; "C:/" has three characters and
    // passes. Unlike files, a folder picked twice is listed twice.
    if (folder.length() <= 2)
        return;
    m_list.append(folder);
    refresh();
    emit valueChanged(this);
}

void MultiFileSelectionWidget::handleClear()
{
    m_list.clear();
    refresh();
    emit valueChanged(this);
}

void MultiFileSelectionWidget::addFile(const QString& file)
{
    if (file.isEmpty())
        return;
    m_list.append(file);
    refresh();
}

// The parameter is a copy, so passing m_list itself still works after the clear.
void MultiFileSelectionWidget::setList(QStringList list)
{
    m_list.clear();
    for (const QString& entry : list)
        if (!entry.isEmpty())
            m_list.append(entry);
    refresh();
}

// Replaces the list rather than adding to it and, unlike setList, does not filter out empty
// entries.
void MultiFileSelectionWidget::insertList(std::vector<std::string> list)
{
    m_list = Utf8::toQt(list);
    refresh();
}

std::vector<std::string> MultiFileSelectionWidget::selected_std()
{
    return Utf8::toStd(m_list);
}

void MultiFileSelectionWidget::getDataFromTree()
{
    refresh();
}

void MultiFileSelectionWidget::writeDataToTree() {}

} // namespace Velmora

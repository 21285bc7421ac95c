/*
 * Relays a shared project's map signals to virtual hooks, keeps the viewer's status line and
 * gathers what a job needs from the project. The constructor makes the connections once, so a
 * subclass only overrides mouse_move_world or mouse_click_world. Notices pass through m_notice,
 * which changeEvent compares with m_waiting to tell its own waiting line from a later one. The
 * project pointer may be null; jobStore is the one method that reads it unchecked.
 */
#include "Imaging/Image_BaseWidget.h"

#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QEvent>
#include <QMainWindow>
#include <QStatusBar>

namespace Velmora {

Image_BaseWidget::Image_BaseWidget(std::shared_ptr<Project_Image> project)
    : QSplitter(Qt::Horizontal, nullptr), m_project(std::move(project))
{
    Errors::printLine("Image_BaseWidget::Image_BaseWidget");
    if (!m_project)
        return;
    connect(m_project.get(), &Project_Image::mouse_move_map, this, &Image_BaseWidget::handle_mouse_move_world);
    connect(m_project.get(), &Project_Image::mouse_click_map, this, &Image_BaseWidget::handle_mouse_click_world);
}

Image_BaseWidget::~Image_BaseWidget() = default;

void Image_BaseWidget::mouse_move_world(double, double) {}

void Image_BaseWidget::mouse_click_world(double, double) {}

void Image_BaseWidget::handle_mouse_move_world(double x, double y)
{
    mouse_move_world(x, y);
}

void Image_BaseWidget::handle_mouse_click_world(double x, double y)
{
    mouse_click_world(x, y);
}

void Image_BaseWidget::notice(const QString& text)
{
    m_notice = text;
    // The window is looked up at every call, since a viewer can be moved to another one; outside a
    // main window the text stays in m_notice alone.
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text);
}

void Image_BaseWidget::changeEvent(QEvent* event)
{
    QSplitter::changeEvent(event);
    // Qt also sends this event when a parent is disabled or enabled, so greying the whole window
    // lands here.
    if (event->type() != QEvent::EnabledChange)
        return;
    if (!isEnabled()) {
        // Greyed with the project window, whose imports and clones (on a worker) are the only works
        // that grey it.
        const std::string what = m_project ? m_project->importing() : std::string();
        // Kept apart from m_notice: if "Waiting for A to end" is still the last line when the
        // viewer is enabled again it is blanked, whereas a newer text differs and is left.
        m_waiting = what.empty() ? QString("Waiting for the image project window's work to end")
                                 : "Waiting for " + Utf8::toQt(what) + " to end";
        notice(m_waiting);
        return;
    }
    // A notice said meanwhile (the volume replaced) stays.
    if (!m_waiting.isEmpty() && m_notice == m_waiting)
        notice(QString());
    m_waiting.clear();
}

bool Image_BaseWidget::listVelocities(ComboStringList* combo)
{
    if (!m_project)
        return false;
    auto names = m_project->velocity_list();
    combo->insertList(names);
    return true;
}

std::shared_ptr<Image_Velocity_Manager> Image_BaseWidget::chosenVelocity(ComboStringList* combo)
{
    if (!m_project || combo->count() == 0)
        return nullptr;
    return m_project->velocity(Utf8::toStd(combo->currentText()));
}

std::shared_ptr<DataStore> Image_BaseWidget::jobStore(const std::string& className) const
{
    auto store = DataStore::instance();
    store->value_put("ClassName", className);
    store->value_put("QuandorPath", m_project->m_root);
    store->value_put("Image_Name", m_project->m_name);
    return store;
}

} // namespace Velmora

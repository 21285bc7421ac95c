#pragma once

// The base of the image viewers: a horizontal splitter that holds the shared image project and
// turns the project's map signals into two hooks, so that a map position given in one viewer
// reaches every viewer of the same project object, the sending one included. A subclass that
// does not override a hook ignores that signal. A viewer greyed while its project imports or
// clones a volume says in its window's status line what it waits for, and its notices (a volume
// it shows replaced) go to the same line.

#include <QSplitter>

#include <memory>
#include <string>

namespace Velmora {

class ComboStringList;
class DataStore;
class Image_Velocity_Manager;
class Project_Image;

class Image_BaseWidget : public QSplitter {
    Q_OBJECT
public:
    explicit Image_BaseWidget(std::shared_ptr<Project_Image> project);
    ~Image_BaseWidget() override;

    // A map position under the mouse and one clicked, in world coordinates; the base does nothing.
    virtual void mouse_move_world(double x, double y);
    virtual void mouse_click_world(double x, double y);

    std::shared_ptr<Project_Image> m_project;
    // The line the viewer said last ("" when none), as its window's status line shows it.
    QString m_notice;

public slots:
    void handle_mouse_move_world(double x, double y);
    void handle_mouse_click_world(double x, double y);

protected:
    // Says the line in the status line of the viewer's window (kept in m_notice without one).
    void notice(const QString& text);
    void changeEvent(QEvent* event) override;
    // The project's velocity fields listed in the combo; false (and the combo as it was) without
    // a project.
    bool listVelocities(ComboStringList* combo);
    // The velocity field the combo names; none without a project, a name or the field's store.
    std::shared_ptr<Image_Velocity_Manager> chosenVelocity(ComboStringList* combo);
    // The execution data of a job on the project (which must be set): its class, the project's
    // root and name.
    std::shared_ptr<DataStore> jobStore(const std::string& className) const;

private:
    // The waiting line shown while the viewer is greyed, "" when none is shown.
    QString m_waiting;
};

} // namespace Velmora

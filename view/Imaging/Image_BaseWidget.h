#pragma once

// The base of the image viewers: a horizontal splitter that holds the shared image project and
// turns the project's map signals into two hooks, so that a map position given in one viewer
// reaches every viewer of the same project object, the sending one included. A subclass that
// does not override a hook ignores that signal.

#include <QSplitter>

#include <memory>

namespace Velmora {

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

public slots:
    void handle_mouse_move_world(double x, double y);
    void handle_mouse_click_world(double x, double y);
};

} // namespace Velmora

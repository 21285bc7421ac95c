#pragma once

// The top-level window of the gravity workflow: "Open project" and "New project" above a tab
// per opened project, each tab a project manager. The main program holds its single-instance
// guard ("GravityProjectWindow", per user) and sizes it.

#include <QMainWindow>

#include <string>

class QTabWidget;

namespace Velmora {

class GravityProjectWindow : public QMainWindow {
    Q_OBJECT
public:
    // The parent is not used: the window is always top level.
    explicit GravityProjectWindow(QWidget* parent = nullptr);

    // Opens (creating when missing) the project under the data root and adds its tab; false,
    // after a warning box titled by the caller, for a name that cannot be a project folder. A
    // project made here records `units`; an existing one keeps its own, and a box says so when
    // they are not those asked for.
    bool addProject(const std::string& root, const std::string& name, const QString& boxTitle,
                    const std::string& units = std::string());

    QTabWidget* m_tabs = nullptr;

public slots:
    void new_project();
    void open_project();
};

} // namespace Velmora

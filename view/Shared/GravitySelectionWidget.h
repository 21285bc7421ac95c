#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <memory>
#include <string>

namespace Velmora {

class ComboStringList;
class GravityProject;

// A data root, a gravity project under it, one of the project's models and one of the model's
// volumes. Each level refills the levels below it; only a change of the volume emits.
class GravitySelectionWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit GravitySelectionWidget(const QString& title);

    // The chosen project, or null when its folder does not exist.
    std::shared_ptr<GravityProject> project();

    ComboStringList* m_root = nullptr;
    ComboStringList* m_projects = nullptr;
    ComboStringList* m_models = nullptr;
    ComboStringList* m_volumes = nullptr;
    std::string m_projectName;
    std::string m_projectPath;
    std::string m_modelName;
    std::string m_modelPath;
    int m_nextRow = 4;

signals:
    void selectionChanged();

public slots:
    void reloadProjects();
    void reloadModels();
    void reloadVolumes();
    void handleVolumeList();
    void handleModelList();
    void handleProjectList();
};

} // namespace Velmora

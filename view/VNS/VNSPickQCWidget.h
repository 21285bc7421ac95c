#pragma once

// The pick quality-control window of the VNS workbench: the tomography pick window with the
// times the VNS model predicts, optionally with its HTI anisotropy terms. Nothing is drawn while
// the gather lacks offsets or the chosen pick version. Another object of the model that a window
// of this program announces (ModelWork::modelRead) is the one it predicts from afterwards.

#include "Shared/ModelWork.h"
#include "Shared/TomoPickQCWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class Program_Merge;
class TomoVNS;

class VNSPickQCWidget : public TomoPickQCWidget {
    Q_OBJECT
public:
    VNSPickQCWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model);
    ~VNSPickQCWidget() override;
    // Another object of the same model from now on (one read again, or a work taken); the next
    // reload uses it.
    void setModel(std::shared_ptr<TomoVNS> model);

    std::shared_ptr<TomoVNS> m_model;
    QCheckBox* m_hti = nullptr;
    // The reloads called so far, as their trace lines.
    std::vector<std::string> m_calls;

public slots:
    void reload_current_object() override;
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

private:
    int addPredictionOptions(GridLayoutWidget* grid, int row) override;
    void predict(const std::shared_ptr<Gather>& filtered) override;
    bool shownPick(Gather& display, std::string& pick) override;
};

} // namespace Velmora

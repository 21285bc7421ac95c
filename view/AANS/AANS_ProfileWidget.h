#pragma once

// The profile window of the AANS workbench: three stacked sections of chosen model attributes
// along the current profile line, with the first-arrival ray from the line's start to its end
// and, on request, the refractor elevations of a delay-time model. Mouse movement over a section
// moves the shared cursor of every window of the process. "Print details" writes a table of
// travel times against offset along the line's direction, worked out on a profile of its own so
// that the sections keep showing the current line. Where a window of this program reads the model
// again or saves a work into it (ModelWork::modelRead), the sections show the object announced,
// the one already held included, as every other window of the model does.

#include "Shared/ModelWork.h"
#include "Shared/TomoProfileWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class AANS_Model;
class AANS_Profile;
class Line;
class Program_Merge;

class AANS_ProfileWidget : public TomoProfileWidget {
    Q_OBJECT
public:
    // The merge's model of that name.
    AANS_ProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName);
    // The model the caller holds (the workbench's own).
    AANS_ProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model,
                       const std::string& modelName);
    ~AANS_ProfileWidget() override;

    // Another object of the same model from now on (one read again): the sections follow it; the
    // object it holds already changes nothing.
    void setModel(std::shared_ptr<AANS_Model> model);
    // The attribute names the combos offer: the model's arrays, then "Time" and "VelocityIncrease".
    std::vector<std::string> attributes();

    // The offsets of the travel-time table: 200 rows from 5000 in steps of 2.
    static constexpr int DetailRows = 200;
    static constexpr double DetailStart = 5000;
    static constexpr double DetailStep = 2;

    std::shared_ptr<AANS_Model> m_model;
    std::shared_ptr<AANS_Profile> m_profile;
    // The travel-time table's own section.
    std::shared_ptr<AANS_Profile> m_detailProfile;
    QCheckBox* m_printDetails = nullptr;
    std::vector<QCheckBox*> m_drawAboveSurface;

signals:
    void profileChanged();

public slots:
    void printDetails();
    void reloadCombo();
    void reload() override;
    void ipc_line(double x1, double y1, double x2, double y2);
    void iam_lineSegment(bool isSender, std::shared_ptr<Line> line);
    // An object of the model announced: setModel for another one, the sections drawn again for
    // the one held (a work saved into it). As a tab of the workbench it is told by the workbench.
    void handleModelRead(const QString& folder, const Velmora::ModelWork::Announced& read);

protected:
    bool hasModel() const override;

private:
    void createWidget();
};

} // namespace Velmora

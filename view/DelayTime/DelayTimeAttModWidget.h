#pragma once

// Edits one layer attribute of a delay-time model in place (a branch's velocity, delay time or
// refractor elevation in the shot and station tables): smoothing, clipping to a range or to a
// percentage around the mean, or a constant, optionally inside or outside the merge's polygon and
// only where another column lies inside or outside a range. Each edit is saved and recorded.

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QLineEdit;

namespace Velmora {

class ComboStringList;
class Model_DT;
class Program_Merge;

class DelayTimeAttModWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    DelayTimeAttModWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    bool m_ready = false;
    ComboStringList* m_attribute = nullptr;
    ComboStringList* m_branch = nullptr;
    // Null when the merge had no polygon of three vertices at construction.
    ComboStringList* m_polygon = nullptr;
    ComboStringList* m_constraintOperation = nullptr;
    ComboStringList* m_constraintColumn = nullptr;
    QLineEdit* m_constraintMin = nullptr;
    QLineEdit* m_constraintMax = nullptr;
    ComboStringList* m_operation = nullptr;
    QLineEdit* m_constant = nullptr;
    QLineEdit* m_radius = nullptr;
    QLineEdit* m_clipMin = nullptr;
    QLineEdit* m_clipMax = nullptr;
    QLineEdit* m_clipPercent = nullptr;

public slots:
    void updateWidgets();
    // The chosen edit of the attribute, saved as one set over the save the model holds; a refused
    // one is told to the user. Its caller reads the model again either way.
    void performOperation();

private:
    // The edit itself, with its history lines and the elevations it moves, inside its save.
    void modify(int branch, const std::string& attribute);
};

} // namespace Velmora

#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <QColor>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Velmora {

class ColorPicker;
class DataStore;
class GridLayoutWidget;
class PR_Wiggles;

// How the pick columns of a gather are drawn: per pick column a colour, whether it is shown and
// its marker size. The choices live in the window's option store (one child per column) and are
// handed to the gather renderable by setOptions.
class PickDisplayWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    PickDisplayWidget(std::vector<std::string> names, bool stretch);
    ~PickDisplayWidget() override;

    void build(std::vector<std::string> names, bool stretch);
    QLineEdit* add(const std::string& name, QColor colour, bool visible);
    void clear();
    void readOptionsFromStore(std::shared_ptr<DataStore> store);
    void saveOptionsToStore(std::shared_ptr<DataStore> store);
    // An unticked entry is still drawn when its name is a key of showAnyway (values unused).
    void setOptions(const std::string& table, std::shared_ptr<PR_Wiggles> wiggles, bool clearFirst,
                    std::map<std::string, bool>& showAnyway);
    void setOptions(std::shared_ptr<PR_Wiggles> wiggles, bool clearFirst, std::map<std::string, bool>& showAnyway);

    std::vector<std::string> m_names;
    std::vector<QLabel*> m_labels;
    std::vector<ColorPicker*> m_colors;
    std::vector<QCheckBox*> m_visible;
    std::vector<QLineEdit*> m_sizes;
    int m_count = 0;
    GridLayoutWidget* m_grid = nullptr;
    bool m_building = false;

signals:
    void changed();

public slots:
    void turnAllOff();
    void turnAllOn();
    void handleModified();
};

} // namespace Velmora

#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

namespace Velmora {

class ComboStringList;
class DataStore;

// A bar that keeps named sets of display options for one kind of window, each a store file under
// "GuiOptions/<family>" of the data root: pick a set, create one, save the current options into
// the chosen one. The owner fills m_options on saveOptions() and applies it on changed().
class GuiOptionsSelectionWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GuiOptionsSelectionWidget(const std::string& name);

    std::string m_name;
    std::string m_folder;
    std::string m_currentFile;
    std::shared_ptr<DataStore> m_options;
    ComboStringList* m_combo = nullptr;

signals:
    void changed();
    void saveOptions();

public slots:
    void handleCombo();
    void reloadList();
    void newOptions();
    void save();

private:
    void fillCombo(const QString& select);
};

} // namespace Velmora

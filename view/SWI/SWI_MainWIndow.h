#pragma once

// The surface-wave main window for one merge and surface-wave model. Not built yet: it shows
// which merge, data path and model it was opened for.

#include <QMainWindow>

#include <memory>
#include <string>

namespace Velmora {

class DataStore;

class SWI_MainWIndow : public QMainWindow {
    Q_OBJECT
public:
    // "Merge_Name", "QuandorPath" and "ModelName_SWI" of the options ("ERROR" when missing).
    explicit SWI_MainWIndow(std::shared_ptr<DataStore> options, QWidget* parent = nullptr);

    std::shared_ptr<DataStore> m_options;
    std::string m_mergeName;
    std::string m_quandorPath;
    std::string m_modelName;
};

} // namespace Velmora

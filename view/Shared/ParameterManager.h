#pragma once

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ParameterConnector;

// The connectors of one options form, in the order they were added. The owner calls
// getFromStorage on each before showing the form and saveToStorage on each after it was
// accepted. Connectors hold raw control pointers: the manager must not outlive the form.
class ParameterManager {
public:
    ParameterManager() = default;

    void add(QCheckBox* box, const std::string& key, bool def);
    void add(QLineEdit* edit, const std::string& key, const std::string& def);

    std::vector<std::shared_ptr<ParameterConnector>> m_items;
};

} // namespace Velmora

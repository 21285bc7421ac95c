/*
 * Wraps each control in the connector for its kind, chosen by overload, and appends it to the
 * shared list.
 */
#include "Shared/ParameterManager.h"

#include "Shared/ParameterConnector.h"

namespace Velmora {

void ParameterManager::add(QCheckBox* box, const std::string& key, bool def)
{
    m_items.push_back(std::make_shared<PC_CheckBox>(box, key, def));
}

void ParameterManager::add(QLineEdit* edit, const std::string& key, const std::string& def)
{
    m_items.push_back(std::make_shared<PC_LE_Text>(edit, key, def));
}

} // namespace Velmora

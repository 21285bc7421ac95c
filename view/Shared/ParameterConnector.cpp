/*
 * Moves option values between form controls and a data store, one connector class per kind of
 * control. Check boxes and text edits go through the Tools_Qt helpers, while the others convert
 * the value here. Reading replaces what the control shows, so a form is filled before the user
 * edits it and saved afterwards.
 */
#include "Shared/ParameterConnector.h"

#include "Shared/Base/DataStore.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QLineEdit>

namespace Velmora {

void PC_CheckBox::getFromStorage(std::shared_ptr<DataStore> store)
{
    Tools_Qt::dataStore_CheckBox_read(m_box, std::move(store), m_key, m_default);
}

void PC_CheckBox::saveToStorage(std::shared_ptr<DataStore> store)
{
    Tools_Qt::dataStore_CheckBox_save(m_box, std::move(store), m_key);
}

void PC_LE_Text::getFromStorage(std::shared_ptr<DataStore> store)
{
    Tools_Qt::dataStore_LineEdit_read(m_edit, std::move(store), m_key, m_default);
}

void PC_LE_Text::saveToStorage(std::shared_ptr<DataStore> store)
{
    Tools_Qt::dataStore_LineEdit_save(m_edit, std::move(store), m_key);
}

void PC_ComboBox::getFromStorage(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    const int i = store->value_getInt32(m_key, m_default);
    // With three entries, a stored 3 or -1 is skipped and the selection stays as it was.
    if (i >= 0 && i < m_combo->count())
        m_combo->setCurrentIndex(i);
}

void PC_ComboBox::saveToStorage(std::shared_ptr<DataStore> store)
{
    // A combo with nothing selected stores -1, which the range test in getFromStorage later
    // ignores.
    if (store)
        store->value_putInt32(m_key, m_combo->currentIndex());
}

void PC_LE_Int::getFromStorage(std::shared_ptr<DataStore> store)
{
    if (store)
        m_edit->setText(QString::number(store->value_getInt32_Range(m_key, m_default, m_min, m_max)));
}

void PC_LE_Int::saveToStorage(std::shared_ptr<DataStore> store)
{
    if (store)
        store->value_putInt32(m_key, Tools_Qt::getIntLimits(m_edit, m_default, m_min, m_max));
}

void PC_LE_Double::getFromStorage(std::shared_ptr<DataStore> store)
{
    // Six significant digits are shown, so 1234567 appears as 1.23457e+06. Saving parses the text
    // of the edit, so such a rounded value is what gets stored next.
    if (store)
        m_edit->setText(QString::number(store->value_getDouble_Range(m_key, m_default, m_min, m_max), 'g', 6));
}

void PC_LE_Double::saveToStorage(std::shared_ptr<DataStore> store)
{
    if (store)
        store->value_putDouble(m_key, Tools_Qt::getDoubleLimits(m_edit, m_default, m_min, m_max));
}

void PC_ColorPicker::getFromStorage(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    const int red = store->value_getInt32_Range("red", m_default.red(), 0, 255);
    const int green = store->value_getInt32_Range("green", m_default.green(), 0, 255);
    const int blue = store->value_getInt32_Range("blue", m_default.blue(), 0, 255);
    // Only three channels are stored, so the colour comes back fully opaque. The member is set
    // directly, hence the explicit update to repaint the picker.
    m_picker->m_color = QColor(red, green, blue);
    m_picker->update();
}

void PC_ColorPicker::saveToStorage(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    store->value_putInt32("red", m_picker->m_color.red());
    store->value_putInt32("green", m_picker->m_color.green());
    store->value_putInt32("blue", m_picker->m_color.blue());
}

void PC_HeaderSelector::getFromStorage(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // m_table and m_column of the connector are the default names, used when the store has none.
    const std::string table = store->value_get("Table", m_table);
    const std::string column = store->value_get("Column", m_column);
    m_selector->setTable(Utf8::toQt(table));
    m_selector->setColumn(Utf8::toQt(column));
}

void PC_HeaderSelector::saveToStorage(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // Here m_table and m_column belong to the selector and are its combos, so the names currently
    // shown are saved, not the defaults.
    store->value_put("Table", Utf8::toStd(m_selector->m_table->currentText()));
    store->value_put("Column", Utf8::toStd(m_selector->m_column->currentText()));
}

} // namespace Velmora

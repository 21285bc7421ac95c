#include "Segy/SegyMapEditorButton.h"

#include "Segy/SegyDictionaryEditorWidget.h"
#include "Segy/SegyWidget.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QLineEdit>

namespace Velmora {

SegyMapEditorButton::SegyMapEditorButton(QLineEdit* mapField)
    : QPushButton("Open SEG-Y dictionary editor"), m_mapField(mapField)
{
    connect(this, &QPushButton::clicked, this, &SegyMapEditorButton::handleClick);
}

void SegyMapEditorButton::handleClick()
{
    auto* editor = new SegyWidget(false, false);
    m_editor = editor;
    // Closing by OK, Cancel or the frame alike hands the map back: the editor writes every change
    // to its file as it is made, so there is nothing to discard.
    WidgetDialog dialog(window(), "SEG-Y dictionary editor", editor, 1200, 800);
    dialog.m_ok->setText("Close");
    dialog.exec();
    const std::string map = editor->m_editor->m_writeFailed ? std::string() : editor->m_editor->m_fileName;
    if (m_mapField && !map.empty() && QuandorFileSystem::singleton().file_exists(map))
        m_mapField->setText(Utf8::toQt(map));
    m_editor = nullptr;
}

} // namespace Velmora

/*
 * Keeps the video name given at construction and passes it to Tools_Qt::execute_Video() on each
 * click, by way of handleClick().
 */
#include "Shared/HelpButton.h"

#include "Shared/Tools_Qt.h"

#include <QStyle>

namespace Velmora {

HelpButton::HelpButton(QWidget* parent, const QString& text, const std::string& video)
    : QPushButton(text, parent), m_video(video)
{
    setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    connect(this, SIGNAL(clicked()), this, SLOT(handleClick()));
}

void HelpButton::handleClick()
{
    Tools_Qt::execute_Video(m_video);
}

} // namespace Velmora

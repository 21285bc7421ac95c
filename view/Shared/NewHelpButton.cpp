/*
 * Builds a button whose menu opens tutorial links and turns suggestions on. Each video action
 * calls its own slot, which passes a fixed entry text to openLink; that text is turned into a
 * settings key, and the link stored there goes to the desktop's URL handler.
 */
#include "Shared/NewHelpButton.h"

#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"

#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QSettings>
#include <QUrl>

namespace Velmora {

namespace {

// These texts are both the menu captions and the last part of the settings keys. Rewording one
// changes its key too, so a link stored under the old text is no longer found.
const char* const MainWindow = "Quandor main application window";
const char* const PickImport = "Brenlow pick import";
const char* const SeismicImport = "Brenlow seismic import";
const char* const Graphics = "Using Quandor graphics tools";
const char* const DelayTime = "Delay time analysis";
const char* const VNS = "Variable node spacing (VNS) tomography";
const char* const AANS = "Adaptive node spacing (AANS) tomography";
const char* const MASW = "Surface waveform inversion (MASW)";

} // namespace

NewHelpButton::NewHelpButton(QWidget* parent, const QString& text)
    : QPushButton(QIcon(":Images/Help.png"), text, parent)
{
    // Parentless, as a menu given to setMenu is not owned by the button: freed with it.
    m_menu = new QMenu(QString());
    QMenu* videos = Tools_Qt::subMenu(m_menu, "Video (opens link in YouTube)");
    Tools_Qt::action(videos, MainWindow, this, SLOT(video_main()));
    Tools_Qt::action(videos, PickImport, this, SLOT(video_pick_import()));
    Tools_Qt::action(videos, SeismicImport, this, SLOT(video_seismic_import()));
    Tools_Qt::action(videos, Graphics, this, SLOT(video_graphics()));
    Tools_Qt::action(videos, DelayTime, this, SLOT(video_delay_time()));
    Tools_Qt::action(videos, VNS, this, SLOT(video_vns()));
    Tools_Qt::action(videos, AANS, this, SLOT(video_aans()));
    Tools_Qt::action(videos, MASW, this, SLOT(video_masw()));
    m_menu->addSeparator();
    Tools_Qt::action(m_menu, "Show suggestions/hints", this, SLOT(show_suggestions()));
    setMenu(m_menu);
}

NewHelpButton::~NewHelpButton()
{
    delete m_menu;
}

// "Delay time analysis" gives "TutorialLinks/Delay time analysis". Code that stores links should
// build its keys here so that they match the lookup.
QString NewHelpButton::linkKey(const QString& entry)
{
    return "TutorialLinks/" + entry;
}

void NewHelpButton::openLink(const QString& entry)
{
    // Read at each click, so a link changed in the settings takes effect without rebuilding the
    // menu. A missing key yields an empty string and ends in the same quiet return as an empty
    // link.
    const QString link = QSettings().value(linkKey(entry)).toString();
    if (link.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void NewHelpButton::show_suggestions()
{
    QuandorAppData::singleton().suggestions_set(true);
}

// One slot per entry, because the string-based SLOT connections above cannot carry the entry text
// as an argument.
void NewHelpButton::video_main() { openLink(MainWindow); }
void NewHelpButton::video_graphics() { openLink(Graphics); }
void NewHelpButton::video_pick_import() { openLink(PickImport); }
void NewHelpButton::video_seismic_import() { openLink(SeismicImport); }
void NewHelpButton::video_delay_time() { openLink(DelayTime); }
void NewHelpButton::video_aans() { openLink(AANS); }
void NewHelpButton::video_vns() { openLink(VNS); }
void NewHelpButton::video_masw() { openLink(MASW); }

} // namespace Velmora

#include "ViewTest.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tools_Qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace QuandorTest {

// ---- fonts ------------------------------------------------------------------------------------

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";
// The faces of fonts-dejavu-core: the same on every machine that has the package, whichever
// other DejaVu faces (fonts-dejavu-extra) lie beside them.
constexpr const char* kDejaVuFaces[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",  "DejaVuSansMono.ttf",
                                        "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};

// Escapes what element text needs. Quotes pass through unchanged, so the result is for use between
// tags and not inside an attribute.
std::string xmlText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The strong binding makes fontconfig rank the face as if the pattern had asked for it by name, so
// the alias wins over weakly bound fallbacks.
std::string preferRule(const QString& family, const QString& face)
{
    return "  <alias binding=\"strong\"><family>" + xmlText(family.toStdString()) + "</family><prefer><family>"
           + xmlText(face.toStdString()) + "</family></prefer></alias>\n";
}

} // namespace

// Shared by the configuration writer and its callers. The list is built on the first call and
// lives until the program ends, so the reference may be kept.
const std::vector<std::pair<QString, QString>>& testFontFamilies()
{
    static const std::vector<std::pair<QString, QString>> families = {
        {"Courier", "DejaVu Sans Mono"}, {"Helvetica", "DejaVu Sans"}, {"Arial", "DejaVu Sans"},
        // Not families: fontconfig takes them for unknown ones, which fall back to sans-serif.
        {"Courier Bold", "DejaVu Sans"}, {"Aries", "DejaVu Sans"},
        // The generic families, Qt's own name among them.
        {"Sans Serif", "DejaVu Sans"}, {"sans-serif", "DejaVu Sans"}, {"serif", "DejaVu Serif"},
        {"monospace", "DejaVu Sans Mono"}};
    return families;
}

// Must run before fontconfig is first used, hence before the application object is made, because
// fontconfig reads its environment when it loads its configuration. On false the environment is
// untouched and the machine's own configuration stays in force.
bool fixTestFonts(const std::filesystem::path& privateFolder)
{
    const auto fonts = privateFolder / "fonts";
    // Filesystem errors go into this code instead of throwing.
    std::error_code ec;
    std::filesystem::create_directories(fonts, ec);
    for (const char* face : kDejaVuFaces) {
        const auto from = std::filesystem::path(kDejaVuFolder) / face;
        if (!std::filesystem::is_regular_file(from, ec)) {
            std::fprintf(stderr, "window tests: %s is missing (package fonts-dejavu-core, see scripts/install-deps); "
                                 "the machine's fonts are used, and text pixels may differ\n",
                         from.c_str());
            return false;
        }
        // A link left by an earlier run makes this fail with "already exists", which is ignored so
        // that the folder can be used again.
        std::filesystem::create_symlink(from, fonts / face, ec);
    }
    // The private folder is the one font directory named, and the system's main configuration is
    // not included, so other installed fonts cannot be picked.
    std::string config = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                         "<fontconfig>\n  <dir>" + xmlText(fonts.string()) + "</dir>\n  <cachedir>"
                         + xmlText((privateFolder / "fontconfig-cache").string()) + "</cachedir>\n";
    const auto& families = testFontFamilies();
    // Named families first, then any other family falls back to sans-serif, then the generic
    // families, in the order the system configuration takes them.
    for (const auto& [family, face] : families)
        if (family != "sans-serif" && family != "serif" && family != "monospace")
            config += preferRule(family, face);
    // With qual "all" the rule applies when none of the pattern's families is a generic one. An
    // unknown family "Foo" becomes "Foo, sans-serif"; a pattern already holding "serif" is left
    // alone.
    config += "  <match target=\"pattern\">\n"
              "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>sans-serif</string></test>\n"
              "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>serif</string></test>\n"
              "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>monospace</string></test>\n"
              "    <edit name=\"family\" mode=\"append_last\"><string>sans-serif</string></edit>\n"
              "  </match>\n";
    // These follow the fallback rule because fontconfig applies rules in order: the sans-serif
    // appended above still has to be turned into its face here.
    for (const auto& [family, face] : families)
        if (family == "sans-serif" || family == "serif" || family == "monospace")
            config += preferRule(family, face);
    // Rendering as Debian's defaults give it; a desktop's own choices never reach the tests.
    config += "  <match target=\"pattern\">\n"
              "    <edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>\n"
              "    <edit name=\"hinting\" mode=\"assign\"><bool>true</bool></edit>\n"
              "    <edit name=\"hintstyle\" mode=\"assign\"><const>hintslight</const></edit>\n"
              "    <edit name=\"autohint\" mode=\"assign\"><bool>false</bool></edit>\n"
              "    <edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>\n"
              "    <edit name=\"lcdfilter\" mode=\"assign\"><const>lcddefault</const></edit>\n"
              "  </match>\n";
    // The package's own rule: DejaVu unhinted below 8 pixels.
    for (const char* rule : {"20-unhint-small-dejavu-sans.conf", "20-unhint-small-dejavu-sans-mono.conf",
                             "20-unhint-small-dejavu-serif.conf"})
        config += std::string("  <include ignore_missing=\"yes\">/etc/fonts/conf.avail/") + rule + "</include>\n";
    config += "</fontconfig>\n";
    const auto file = privateFolder / "fonts.conf";
    {
        // The block closes the stream, so the file is complete on disk before the environment
        // names it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << config;
        if (!out) {
            std::fprintf(stderr, "window tests: cannot write %s; the machine's fonts are used\n", file.c_str());
            return false;
        }
    }
    // Replaces a value inherited from the shell. The two variables removed next could otherwise
    // redirect where configuration files and font paths are looked up.
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
    unsetenv("FONTCONFIG_PATH");
    unsetenv("FONTCONFIG_SYSROOT");
    return true;
}

void setTestApplicationFont()
{
    // The platform's size (12 points offscreen, 9 on an X display), so that layouts stay as they are.
    QFont font = QApplication::font();
    // Only the family changes on this copy of the current font; its other attributes carry over.
    font.setFamily("DejaVu Sans");
    QApplication::setFont(font);
}

// ---- pictures ---------------------------------------------------------------------------------

namespace {

// Reads the link Linux keeps to the running program. The name becomes a folder level, so equally
// named tests of two programs do not overwrite each other's pictures.
std::string executableName()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("unknown") : exe.filename().string();
}

bool sameRgba(QRgb a, QRgb b)
{
    return a == b;
}

} // namespace

// Gives root/program/Suite.Test, or NoTest outside a running test. A parameterised test has
// slashes in its names, so suite "P/Suite" with test "Test/0" nests as P/Suite.Test/0. A folder
// that cannot be made is not reported here; saving a picture into it then fails.
std::filesystem::path outputFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "NoTest";
    const auto folder = std::filesystem::path(QUANDOR_TEST_OUTPUT_ROOT) / executableName() / test;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// A null widget gives a null image. A window that is not exposed or a picture that cannot be saved
// fails the test, yet the grabbed image is still returned for further checks.
QImage showAndGrab(QWidget* widget, const std::string& name)
{
    if (!widget) {
        ADD_FAILURE() << "showAndGrab: no widget";
        return QImage();
    }
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget->window()))
        ADD_FAILURE() << "window not exposed: " << name;
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    // One fixed pixel format, so that pictures compare value by value whatever format the platform
    // grabs in.
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto path = outputFolder() / (name + ".png");
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        ADD_FAILURE() << "cannot save " << path;
    return image;
}

// One pixel that differs from the background, alpha included, is enough to pass. A rectangle
// wholly outside the picture is a failure, so a wrong position cannot pass unnoticed.
void expectDrawn(const QImage& image, const QRect& rect, const QColor& background)
{
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty()) {
        ADD_FAILURE() << "expectDrawn: the rectangle lies outside the " << image.width() << " x "
                      << image.height() << " picture";
        return;
    }
    const QRgb back = background.rgba();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!sameRgba(image.pixel(x, y), back))
                return;
    ADD_FAILURE() << "nothing drawn in (" << area.x() << ", " << area.y() << ", " << area.width() << " x "
                  << area.height() << "): every pixel is " << background.name(QColor::HexArgb).toStdString();
}

namespace {

// All three channels must be below 160: grey 159 is dark, grey 160 and pure red (255, 0, 0) are
// not. The point must lie in the image, which the callers ensure by intersecting first.
bool isDark(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() < 160 && c.green() < 160 && c.blue() < 160;
}

} // namespace

// Returns runs of rows holding at least one dark pixel, as first and last row, both inclusive,
// from top to bottom. An area outside the picture gives an empty list.
std::vector<std::pair<int, int>> darkRows(const QImage& image, const QRect& rect, int join)
{
    std::vector<std::pair<int, int>> runs;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool dark = false;
        for (int x = area.left(); x <= area.right() && !dark; ++x)
            dark = isDark(image, x, y);
        if (!dark)
            continue;
        // The difference less one is the number of light rows between. With dark rows 10, 11 and
        // 14 the gap is 14 - 11 - 1 = 2: join 2 gives (10, 14), join 1 gives (10, 11) and (14,
        // 14).
        if (!runs.empty() && y - runs.back().second - 1 <= join)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

int countDark(const QImage& image, const QRect& rect)
{
    int n = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += isDark(image, x, y);
    return n;
}

// Compares only the area both pictures cover. With heights 50 and 60 the last ten rows of the
// taller one are not counted as changed.
int countChanged(const QImage& before, const QImage& after, const QRect& rect)
{
    int n = 0;
    const QRect area = rect.intersected(before.rect()).intersected(after.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return n;
}

// Counts pixels unlike the area's top left one, which is taken as the background. The rectangle
// must therefore start on a spot where nothing is drawn.
int countDrawn(const QImage& image, const QRect& rect)
{
    int n = 0;
    const QRect area = rect.intersected(image.rect());
    // Without this the background would be read from a point outside the image.
    if (area.isEmpty())
        return 0;
    const QRgb background = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != background ? 1 : 0;
    return n;
}

// The match is exact, alpha included. Comparing names instead of numbers makes a failure print
// readable values such as #ffff0000 for opaque red.
void expectColor(const QImage& image, const QPoint& point, const QColor& colour)
{
    if (!image.rect().contains(point)) {
        ADD_FAILURE() << "expectColor: (" << point.x() << ", " << point.y() << ") lies outside the picture";
        return;
    }
    const QColor seen = QColor::fromRgba(image.pixel(point));
    EXPECT_EQ(seen.name(QColor::HexArgb).toStdString(), colour.name(QColor::HexArgb).toStdString())
        << "at (" << point.x() << ", " << point.y() << ")";
}

// ---- events -----------------------------------------------------------------------------------

void doubleClick(QWidget* widget, const QPoint& point, Qt::MouseButton button)
{
    // Repeats the sequence Qt delivers for a real double click: press, release, double click in
    // place of the second press, release. Each event is sent synchronously, so the widget's
    // handlers have run when this returns.
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // On a release the button is named as the cause but is no longer among those held down, as Qt
    // reports it.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QMouseEvent release2(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release2);
}

void wheel(QWidget* widget, const QPoint& point, int angleDelta)
{
    // The delta is vertical and in eighths of a degree: 120 is one notch of a usual wheel, 15
    // degrees.
    QWheelEvent event(QPointF(point), QPointF(widget->mapToGlobal(point)), QPoint(), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// ---- modal driver -----------------------------------------------------------------------------

ModalDriver::ModalDriver() : m_timer(std::make_unique<QTimer>())
{
    // An interval of zero fires on each turn of the event loop, including the nested loop of a
    // dialog's exec(), which is where a blocked test has to be answered from.
    m_timer->setInterval(0);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    m_timer->start();
}

ModalDriver::~ModalDriver()
{
    // Steps still waiting when the driver goes out of scope fail the test.
    finish();
}

ModalDriver& ModalDriver::expect(const QString& titleOrText, Action action)
{
    m_steps.push_back(Step{titleOrText, false, std::move(action)});
    rearm();
    return *this;
}

// Lets steps be added after finish(). Forgetting the last window allows one that is still open to
// be answered by the new step.
void ModalDriver::rearm()
{
    if (m_finished) {
        m_finished = false;
        m_last = nullptr;
        m_timer->start();
    }
}

ModalDriver& ModalDriver::press(const QString& titleOrText, const QString& button, Action fill)
{
    // Button and fill are captured by value because the step runs after this call has returned.
    return expect(titleOrText, [button, fill](QWidget* window) {
        if (fill)
            fill(window);
        clickButton(window, button);
    });
}

ModalDriver& ModalDriver::triggerMenu(const QString& actionText)
{
    m_steps.push_back(Step{actionText, true, {}});
    rearm();
    return *this;
}

// Reports every step not yet reached: with three steps and one taken, two failures. A second call,
// such as the destructor's, does nothing.
void ModalDriver::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    for (size_t i = m_next; i < m_steps.size(); ++i)
        ADD_FAILURE() << "expected " << (m_steps[i].menu ? "menu with \"" : "window \"")
                      << m_steps[i].match.toStdString() << "\" never appeared";
}

// Puts the click off to a later turn of the event loop, so the caller's action has ended before
// the click's handlers run. The window is the timer's context, so the click is dropped if it is
// destroyed first.
void ModalDriver::clickButtonLater(QWidget* window, const QString& text)
{
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard, text] {
        if (guard)
            clickButton(guard, text);
    });
}

// A message box gives its title, a line break and its text, so a step can match on a part of
// either.
QString ModalDriver::titleOrText(QWidget* window)
{
    QString text = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window))
        text += "\n" + box->text();
    return text;
}

// Finds the first visible button whose label equals the text once the shortcut mark is removed:
// "&OK" matches "OK". Having none fails the test.
void ModalDriver::clickButton(QWidget* window, const QString& text)
{
    const auto matches = [&text](const QString& label) {
        QString plain = label;
        plain.remove('&');
        return plain == text;
    };
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && matches(button->text())) {
            QTest::mouseClick(button, Qt::LeftButton);
            // Leaves at once, since the click may have closed the window and destroyed the buttons
            // in the list.
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << titleOrText(window).toStdString() << "\"";
}

// Takes at most one step per turn. A step counts as used as soon as a window is met, even if the
// window turns out to be the wrong one.
void ModalDriver::poll()
{
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = QApplication::activeModalWidget();
    // A popup goes first because a menu opened from a dialog lies above it while both are active.
    QWidget* window = popup ? popup : modal;
    if (!window) {
        // A dialog object that is run again later is a new window to answer.
        m_last = nullptr;
        return;
    }
    // A window already handled stays as it is until another appears or none is open. With no steps
    // left, the window is left to the unanswered window guard.
    if (window == m_last || m_next >= m_steps.size())
        return;
    // A modal window is answered once it is shown and exposed, as a user would see it.
    if (!window->isVisible())
        return;
    // The window and the step are marked as taken before anything is run on them, since the action
    // may close the window or enter another event loop.
    m_last = window;
    // A copy, because the action may add steps and so move the stored ones.
    Step step = m_steps[m_next++];
    QPointer<QWidget> guard(window);
    if (step.menu) {
        auto* menu = qobject_cast<QMenu*>(window);
        QAction* found = nullptr;
        if (menu)
            for (QAction* action : menu->actions())
                if (QString(action->text()).remove('&') == step.match)
                    found = action;
        if (!found) {
            ADD_FAILURE() << "no menu action \"" << step.match.toStdString() << "\"";
            window->close();
            return;
        }
        // Choosing the entry by highlight and Return closes the menu and triggers the action the
        // way a keyboard user would.
        menu->setActiveAction(found);
        QTest::keyClick(menu, Qt::Key_Return);
        ++m_answered;
        return;
    }
    if (!titleOrText(window).contains(step.match)) {
        ADD_FAILURE() << "expected window \"" << step.match.toStdString() << "\", found \""
                      << titleOrText(window).toStdString() << "\"";
        // The wrong window is closed so that its exec() returns and the test goes on to fail
        // instead of hanging. Rejecting a dialog also gives the caller the cancelled result.
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        return;
    }
    // A step without an action only checks that the window came; the window stays open.
    if (step.action)
        step.action(window);
    ++m_answered;
}

namespace {

int g_unansweredSeconds = 5;

// Watches modal windows and popups: one that stays open longer than the bound is failed and closed.
class UnansweredWindowGuard : public QObject {
public:
    UnansweredWindowGuard()
    {
        // The bound is checked every 50 ms, so a window is closed slightly after its time, not
        // exactly on it.
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }

private:
    void check()
    {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* window = popup ? popup : QApplication::activeModalWidget();
        // A change of window, or none open, restarts the clock, so the bound applies to each
        // window and not to a whole series of them.
        if (window != m_window) {
            m_window = window;
            m_since.start();
            return;
        }
        if (!window || m_since.elapsed() < g_unansweredSeconds * 1000LL)
            return;
        ADD_FAILURE() << "window \"" << ModalDriver::titleOrText(window).toStdString() << "\" left unanswered for "
                      << g_unansweredSeconds << " s; closing it";
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        // A window that refuses to close is timed afresh and reported again after another full
        // bound, not at every check.
        m_window = nullptr;
    }

    QTimer m_timer;
    // Becomes null when the window is destroyed, so a new window at the same address is not
    // mistaken for the old one.
    QPointer<QWidget> m_window;
    QElapsedTimer m_since;
};

} // namespace

void installUnansweredWindowGuard()
{
    // Made on the first call and not again. It is never deleted, so its timer is not torn down
    // during program exit after the application has gone.
    static UnansweredWindowGuard* guard = new UnansweredWindowGuard();
    (void)guard;
}

int unansweredWindowSeconds()
{
    return g_unansweredSeconds;
}

// ---- process starts and URL openings ----------------------------------------------------------

RecordingStarter::RecordingStarter(bool result) : m_result(result)
{
    // The handler holds a pointer to this object, which is why the destructor has to take it back.
    Velmora::Tools_Qt::setProcessStarter([this](const QString& program, const QStringList& arguments) {
        m_starts.push_back(Start{program, arguments});
        // With a replacement program set and a true result, that program is really started with
        // the recorded arguments, and whether it started is what the caller gets.
        if (!m_instead.isEmpty() && m_result)
            return QProcess::startDetached(m_instead, arguments);
        return m_result;
    });
}

RecordingStarter::~RecordingStarter()
{
    Velmora::Tools_Qt::setProcessStarter({});
}

UrlRecorder::UrlRecorder()
{
    // Qt calls the handler by its name, so openUrl must stay invokable under that name with a QUrl
    // argument. The destructor's list of schemes has to match this one.
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::openUrl(const QUrl& url)
{
    m_urls.push_back(url);
}

// ---- responsiveness ---------------------------------------------------------------------------

StallMeter::StallMeter()
{
    m_timer.setInterval(10);
    // Each tick measures the gap since the one before. A handler that keeps the loop busy delays
    // the next tick and shows up as one large gap.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 t = now() - m_start;
        m_largest = std::max(m_largest, t - m_last);
        m_last = t;
    });
}

// CPU time of the calling thread in whole milliseconds: 1 s and 250900000 ns give 1250. Time spent
// sleeping, or taken by other processes, does not count, so a loaded machine does not look like a
// stall.
qint64 StallMeter::now()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Ticks arrive only while the action runs an event loop; without one the whole action counts as a
// single gap. With ticks at 10, 22 and 90 ms and the end at 95, the gaps are 10, 12, 68 and 5, and
// 68 is returned.
qint64 StallMeter::measure(const std::function<void()>& action)
{
    m_largest = 0;
    m_start = now();
    m_last = 0;
    m_timer.start();
    action();
    // Adds the stretch from the last tick to the action's end, which no tick measures.
    m_largest = std::max(m_largest, now() - m_start - m_last);
    m_timer.stop();
    return m_largest;
}

// ---- the stand-in program ---------------------------------------------------------------------

QString standinPath()
{
    return QStringLiteral(QUANDOR_STANDIN);
}

// Waits for the file "done" before reading the others. On a timeout it returns false and leaves
// the caller's record as it was.
bool waitForStandinRecord(const std::filesystem::path& folder, StandinRecord& record, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(folder / "done")) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Keeps the test's own windows and timers running while it waits.
        QTest::qWait(20);
    }
    // Clears what an earlier wait may have left, as arguments are appended below.
    record = StandinRecord();
    {
        std::ifstream in(folder / "arguments.txt");
        // One argument per line, so an argument that itself holds a line break comes back as two.
        for (std::string line; std::getline(in, line);)
            record.arguments << QString::fromStdString(line);
    }
    {
        std::ifstream in(folder / "pid.txt");
        in >> record.pid;
    }
    // This file is optional; without it the class name and data keep the defaults of a new record.
    if (std::filesystem::exists(folder / "execution.ds")) {
        auto store = Velmora::QuandorFileSystem::singleton().dataStore_read((folder / "execution.ds").string());
        if (store) {
            auto buffer = Velmora::Buffer::instance(100);
            store->serialize(buffer);
            // These are the bytes of the store serialized again, not a copy of the file. The
            // explicit length keeps zero bytes inside the data.
            record.executionData.assign(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
            record.className = store->value_get("ClassName", "");
        }
    }
    return true;
}

} // namespace QuandorTest

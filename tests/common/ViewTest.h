#pragma once

// The window-test harness: every window, panel and plot is shown offscreen, driven through QTest
// as a user would, grabbed once to a PNG that stays after the run, and checked by pixel rules.
// Nothing outside the test process is reached: modal dialogs and menus are answered by the
// modal driver, process starts go to the recording starter, URL openings to the URL recorder.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// ---- fonts ------------------------------------------------------------------------------------

// The fonts every window test draws with, whatever the machine has installed: the six faces of
// fonts-dejavu-core, linked into "<private folder>/fonts", are the only fonts fontconfig shows
// the process (FONTCONFIG_FILE names a configuration written there), every family the windows
// ask for ("Courier", "Helvetica", "Arial", …) resolves to one of them, and the rendering rules
// (antialiasing, slight hinting, no sub-pixel order) are fixed as Debian sets them. Called by the
// view test main before its application is made; false (with a line on the error output) when a
// face is missing, the machine's fonts then stay in use.
bool fixTestFonts(const std::filesystem::path& privateFolder);
// The application's default font once the application exists: "DejaVu Sans" at the platform's size.
void setTestApplicationFont();
// The families the windows name, each with the face it must resolve to.
const std::vector<std::pair<QString, QString>>& testFontFamilies();

// ---- pictures ---------------------------------------------------------------------------------

// "<build>/test-output/<test executable>/<Suite>.<Test>": made when missing; it lies outside the
// private folder, so the pictures stay for a person to look at.
std::filesystem::path outputFolder();

// Shows the widget, waits until it is exposed, grabs it with QWidget::grab() and saves the
// picture as "<output folder>/<name>.png". Returns the picture (32-bit, device pixel ratio 1).
QImage showAndGrab(QWidget* widget, const std::string& name);

// Fails when no pixel of the rectangle differs from the background colour.
void expectDrawn(const QImage& image, const QRect& rect, const QColor& background);
// Compares one pixel exactly (red, green, blue and alpha).
void expectColor(const QImage& image, const QPoint& point, const QColor& colour);
// The runs of rows [first, last] of the rectangle that hold a dark pixel (each channel below
// 160, so anti-aliased strokes count), top to bottom; runs at most join blank rows apart count
// as one (the glyphs of one rotated label). Labels that touch make one run.
std::vector<std::pair<int, int>> darkRows(const QImage& image, const QRect& rect, int join = 0);
// Dark pixels of the rectangle (each channel below 160, as darkRows counts them): text drawn in
// black, whose anti-aliased edges and thin strokes are grey in most fonts.
int countDark(const QImage& image, const QRect& rect);
// Pixels of the rectangle that differ between two pictures of one widget: what a redraw changed.
int countChanged(const QImage& before, const QImage& after, const QRect& rect);
// Pixels of the rectangle other than the colour of its top left corner: what a plot draws on its
// background.
int countDrawn(const QImage& image, const QRect& rect);

// ---- events QTest does not give as the system does --------------------------------------------

// Press, release, double-click: what a user's mouse delivers for a double click.
void doubleClick(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton);
// One wheel turn of the given angle (120 per notch) at the point.
void wheel(QWidget* widget, const QPoint& point, int angleDelta);

// ---- modal driver -----------------------------------------------------------------------------

// Answers the modal dialogs and popup menus that the code under test opens, in order. Armed
// before the code runs; a zero-delay timer looks for QApplication::activeModalWidget() (or
// activePopupWidget()) and hands each new one to the next step. A step whose title or text does
// not match fails the test and closes the window. Steps that never met their window fail the
// test when the driver is finished or destroyed. Windows nobody answers are failed and closed
// after 5 s by the guard that the view test main installs.
class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;

    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // A modal window whose title or text contains the given text: run the action on it.
    ModalDriver& expect(const QString& titleOrText, Action action);
    // The same, then the push button with that text (ignoring '&') is clicked.
    ModalDriver& press(const QString& titleOrText, const QString& button, Action fill = {});
    // A popup menu holding an action with that text: trigger it.
    ModalDriver& triggerMenu(const QString& actionText);

    // Fails for each step that has not met its window yet; then the driver is disarmed until the
    // next step is added.
    void finish();
    int answered() const { return m_answered; }

    // Helpers for actions.
    static void clickButton(QWidget* window, const QString& text);
    // The same from the event loop once the step's action has returned: for a button that opens
    // a modal window of its own (a refusal over a dialog that stays open), which the driver can
    // answer only outside its own step.
    static void clickButtonLater(QWidget* window, const QString& text);
    static QString titleOrText(QWidget* window);

private:
    struct Step {
        QString match;
        bool menu = false;
        Action action;
    };
    void poll();
    void rearm();

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_answered = 0;
    bool m_finished = false;
    QPointer<QWidget> m_last;
    std::unique_ptr<QTimer> m_timer;
};

// Installed by the view test main: a modal window or popup that stays open 5 s is failed and
// closed, so the run goes on.
void installUnansweredWindowGuard();
// Seconds after which the guard closes a window (5 unless a harness test shortens it).
int unansweredWindowSeconds();

// ---- process starts and URL openings ----------------------------------------------------------

// Replaces the process starter of Tools_Qt while it lives: each start is recorded and gets the
// result the test chose. With startInstead() the program is really started detached, with the
// stand-in in place of the named program.
class RecordingStarter {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    explicit RecordingStarter(bool result = true);
    ~RecordingStarter();
    RecordingStarter(const RecordingStarter&) = delete;
    RecordingStarter& operator=(const RecordingStarter&) = delete;

    void setResult(bool result) { m_result = result; }
    // Start this program (the stand-in) in place of whatever is asked for.
    void startInstead(const QString& program) { m_instead = program; }

    const std::vector<Start>& starts() const { return m_starts; }

private:
    bool m_result;
    QString m_instead;
    std::vector<Start> m_starts;
};

// Records the URLs that the code under test asks the desktop to open (http, https, file).
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    const std::vector<QUrl>& urls() const { return m_urls; }

public slots:
    void openUrl(const QUrl& url);

private:
    std::vector<QUrl> m_urls;
};

// ---- responsiveness ---------------------------------------------------------------------------

// A 10 ms timer that records the largest gap between its ticks while an action runs: the
// interface thread's longest stall, counted in the thread's own processor time. Wall time would
// also count waiting for a processor or a disk that other work on the machine keeps busy, so
// the figure would rest on the machine's load; a thread that sleeps or waits on a lock is not
// counted either, which the tests of waiting code check on their own.
class StallMeter {
public:
    StallMeter();
    // Runs the action with the meter going and returns the largest gap in milliseconds (the time
    // from the last tick to the end of the action included).
    qint64 measure(const std::function<void()>& action);

private:
    // This thread's processor time in milliseconds.
    static qint64 now();

    QTimer m_timer;
    qint64 m_start = 0;
    qint64 m_last = 0;
    qint64 m_largest = 0;
};

// ---- the stand-in program ---------------------------------------------------------------------

// Path of the helper program quandor_standin.
QString standinPath();

// The record a stand-in started detached writes into the folder named by QUANDOR_STANDIN_RECORD:
// its arguments, its process id and the execution data it read.
struct StandinRecord {
    QStringList arguments;
    qint64 pid = 0;
    std::string executionData; // the bytes of the store it read, serialised
    std::string className;     // that store's "ClassName"
};
// Waits (bounded) until the stand-in has written its record into the folder.
bool waitForStandinRecord(const std::filesystem::path& folder, StandinRecord& record, int timeoutMs = 20000);

} // namespace QuandorTest

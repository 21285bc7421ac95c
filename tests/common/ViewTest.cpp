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
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace QuandorTest {

// ---- pictures ---------------------------------------------------------------------------------

namespace {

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

std::filesystem::path outputFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "NoTest";
    const auto folder = std::filesystem::path(QUANDOR_TEST_OUTPUT_ROOT) / executableName() / test;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

QImage showAndGrab(QWidget* widget, const std::string& name)
{
    if (!widget) {
        ADD_FAILURE() << "showAndGrab: no widget";
        return QImage();
    }
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget->window()))
        ADD_FAILURE() << "window not exposed: " << name;
    QCoreApplication::processEvents();
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const auto path = outputFolder() / (name + ".png");
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        ADD_FAILURE() << "cannot save " << path;
    return image;
}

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

std::vector<std::pair<int, int>> darkRows(const QImage& image, const QRect& rect, int join)
{
    std::vector<std::pair<int, int>> runs;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool dark = false;
        for (int x = area.left(); x <= area.right() && !dark; ++x) {
            const QColor c = image.pixelColor(x, y);
            dark = c.red() < 160 && c.green() < 160 && c.blue() < 160;
        }
        if (!dark)
            continue;
        if (!runs.empty() && y - runs.back().second - 1 <= join)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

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
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, local, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QMouseEvent release2(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release2);
}

void wheel(QWidget* widget, const QPoint& point, int angleDelta)
{
    QWheelEvent event(QPointF(point), QPointF(widget->mapToGlobal(point)), QPoint(), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// ---- modal driver -----------------------------------------------------------------------------

ModalDriver::ModalDriver() : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(0);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
    m_timer->start();
}

ModalDriver::~ModalDriver()
{
    finish();
}

ModalDriver& ModalDriver::expect(const QString& titleOrText, Action action)
{
    m_steps.push_back(Step{titleOrText, false, std::move(action)});
    rearm();
    return *this;
}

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

QString ModalDriver::titleOrText(QWidget* window)
{
    QString text = window->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(window))
        text += "\n" + box->text();
    return text;
}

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
            return;
        }
    }
    ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << titleOrText(window).toStdString() << "\"";
}

void ModalDriver::poll()
{
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* window = popup ? popup : modal;
    if (!window) {
        // A dialog object that is run again later is a new window to answer.
        m_last = nullptr;
        return;
    }
    if (window == m_last || m_next >= m_steps.size())
        return;
    // A modal window is answered once it is shown and exposed, as a user would see it.
    if (!window->isVisible())
        return;
    m_last = window;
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
        menu->setActiveAction(found);
        QTest::keyClick(menu, Qt::Key_Return);
        ++m_answered;
        return;
    }
    if (!titleOrText(window).contains(step.match)) {
        ADD_FAILURE() << "expected window \"" << step.match.toStdString() << "\", found \""
                      << titleOrText(window).toStdString() << "\"";
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        return;
    }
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
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { check(); });
        m_timer.start();
    }

private:
    void check()
    {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* window = popup ? popup : QApplication::activeModalWidget();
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
        m_window = nullptr;
    }

    QTimer m_timer;
    QPointer<QWidget> m_window;
    QElapsedTimer m_since;
};

} // namespace

void installUnansweredWindowGuard()
{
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
    Velmora::Tools_Qt::setProcessStarter([this](const QString& program, const QStringList& arguments) {
        m_starts.push_back(Start{program, arguments});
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
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 t = now() - m_start;
        m_largest = std::max(m_largest, t - m_last);
        m_last = t;
    });
}

qint64 StallMeter::now()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

qint64 StallMeter::measure(const std::function<void()>& action)
{
    m_largest = 0;
    m_start = now();
    m_last = 0;
    m_timer.start();
    action();
    m_largest = std::max(m_largest, now() - m_start - m_last);
    m_timer.stop();
    return m_largest;
}

// ---- the stand-in program ---------------------------------------------------------------------

QString standinPath()
{
    return QStringLiteral(QUANDOR_STANDIN);
}

bool waitForStandinRecord(const std::filesystem::path& folder, StandinRecord& record, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(folder / "done")) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    record = StandinRecord();
    {
        std::ifstream in(folder / "arguments.txt");
        for (std::string line; std::getline(in, line);)
            record.arguments << QString::fromStdString(line);
    }
    {
        std::ifstream in(folder / "pid.txt");
        in >> record.pid;
    }
    if (std::filesystem::exists(folder / "execution.ds")) {
        auto store = Velmora::QuandorFileSystem::singleton().dataStore_read((folder / "execution.ds").string());
        if (store) {
            auto buffer = Velmora::Buffer::instance(100);
            store->serialize(buffer);
            record.executionData.assign(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
            record.className = store->value_get("ClassName", "");
        }
    }
    return true;
}

} // namespace QuandorTest

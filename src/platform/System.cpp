/*
 * Wraps desktop services of Qt and the steady clock as free functions for cursor, screen, time,
 * fonts, addresses and mouse clicks. Two values outlive a call: the cursor last set, which decides
 * whether Qt's override stack is pushed, changed or popped, and the hook that stands in for the
 * browser. ShowURL answers in two steps: its return value covers the attempt to start an opener,
 * and the opener's outcome arrives later through QProcess signals, which need a running event
 * loop.
 */
#include "platform/System.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <chrono>
#include <memory>

namespace plat {

namespace {

// Arrow here also means that none of our overrides is on Qt's stack.
AppCursor currentCursor = AppCursor::Arrow;
std::function<void(const std::string&)> showUrlHook;

Qt::CursorShape shapeOf(AppCursor cursor)
{
    switch (cursor) {
    case AppCursor::Wait:
        return Qt::WaitCursor;
    case AppCursor::Invisible:
        return Qt::BlankCursor;
    case AppCursor::EastWest:
        return Qt::SizeHorCursor;
    case AppCursor::NorthSouth:
        return Qt::SizeVerCursor;
    case AppCursor::Arrow:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

void SetMouseCursor(AppCursor cursor)
{
    // Leaves currentCursor untouched when there is no GUI application, so the record still agrees
    // with Qt's stack.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // At most one override of ours stays on Qt's stack of override cursors.
    if (cursor == AppCursor::Arrow) {
        // Wait, Arrow, Arrow pushes once and pops once; a second pop could take off an override
        // that other code had set.
        if (currentCursor != AppCursor::Arrow) QGuiApplication::restoreOverrideCursor();
    } else if (currentCursor == AppCursor::Arrow) {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    } else {
        // Replaces the top entry in place, so Wait followed by EastWest still needs a single
        // restore.
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
    }
    currentCursor = cursor;
}

AppCursor CurrentMouseCursor()
{
    return currentCursor;
}

int MainScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int MainScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

double Microseconds()
{
    using namespace std::chrono;
    // Dividing by 1000.0 after counting nanoseconds keeps the fraction: 1500 ns gives 1.5.
    return double(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) / 1000.0;
}

bool ShowURL(const std::string& address, std::function<void(const std::string&)> failed)
{
    if (showUrlHook) {
        showUrlHook(address);
        return true;
    }
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    if (!url.isValid()) return false;
    // The desktop's opener starts the browser; it tells by its exit code when nothing could show the address,
    // which the toolkit's own opening (detached) never reports.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QCoreApplication* app = QCoreApplication::instance();
    // On this path failed is dropped; the return value is the only answer the caller gets.
    if (opener.isEmpty() || !app) return QDesktopServices::openUrl(url);
    auto* process = new QProcess(app);
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Both signal handlers hold their own copy of tell, so the flag is shared through a pointer; a
    // plain bool would let each copy report once.
    auto told = std::make_shared<bool>(false);
    const auto tell = [failed = std::move(failed), told](const std::string& why) {
        if (*told) return;
        *told = true;
        if (failed) failed(why);
    };
    QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
        // Deferred, because the process object is still emitting the signal that runs this code.
        process->deleteLater();
        if (status != QProcess::NormalExit)
            tell("the program that opens web pages (xdg-open) ended abnormally");
        else if (code == 3)
            tell("no web browser was found (xdg-open found no program to show the page)");
        else if (code != 0)
            tell("the web browser could not show the page (xdg-open ended with code " + std::to_string(code) + ")");
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to the finished handler, which reports them and
        // deletes the process. After FailedToStart no finished signal comes, so both are done
        // here.
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        tell("the program that opens web pages (xdg-open) could not be started");
    });
    // Started only once both handlers are connected, so that no outcome is missed.
    process->start();
    return true;
}

void setShowUrlHook(std::function<void(const std::string&)> hook)
{
    showUrlHook = std::move(hook);
}

std::string LocalDateTimeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

std::vector<std::string> InstalledFontFamilies()
{
    std::vector<std::string> out;
    for (const QString& family : QFontDatabase::families())
        out.push_back(family.toStdString());
    return out;
}

std::string FileURL(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

namespace {

// Eats mouse releases and double clicks until the next press, then takes itself away.
class RestOfClickFilter : public QObject
{
  public:
    // Installed on the application, it sees events before their receivers do. Qt sends a double
    // click as press, release, double click, release: the second press has its own event type, so
    // the filter survives it and eats all that follows the first press.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            deleteLater();
            // Removed at once, since the deletion above waits for the event loop and releases
            // arriving before it would still be eaten.
            QCoreApplication::instance()->removeEventFilter(this);
            return false;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void IgnoreRestOfClick()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    auto* filter = new RestOfClickFilter;
    // The application owns the filter, so one that never sees another press is deleted with it.
    filter->setParent(app);
    app->installEventFilter(filter);
}

} // namespace plat

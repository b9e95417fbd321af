#include "platform/FontSetUp.h"

#include "platform/SideThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QObject>

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace plat::FontSetUp {

namespace {

struct State
{
    std::mutex mutex;
    std::condition_variable done;
    SideThread thread;
    bool running = false;
    // Whether the toolkit's own font list is made on the thread too: pending until the application object exists
    // (toolkitReady) or someone waits first.
    enum class List { pending, yes, no } list = List::pending;
    void* configuration = nullptr;
    // The program's font folder the thread registers, until it has.
    std::string fontFolder;

    ~State()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (list == List::pending) list = List::no;
        }
        done.notify_all();
        if (thread.joinable()) thread.join();
    }
};

State& state()
{
    static State s;
    return s;
}

void build()
{
    FcInit();
    void* config = FcConfigGetCurrent();
    State& s = state();
    // The program's own fonts go in before the toolkit lists the fonts, so its list is made once, with them.
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        folder.swap(s.fontFolder);
    }
    if (!folder.empty()) registerFonts(folder);
    bool list = false;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&] { return s.list != State::List::pending; });
        list = s.list == State::List::yes;
    }
    // The toolkit's font list (its font database is safe to use from any thread): what it makes at its first font.
    if (list) QFontDatabase::families();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.configuration = config;
        s.running = false;
    }
    s.done.notify_all();
}

// Waits at the first widget polished, then takes itself away.
class FirstPolish : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            wait();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void start(const std::string& fontFolder)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!fontFolder.empty()) s.fontFolder = fontFolder;
    if (s.running) return;
    // A thread that ended has said so and is ending without the lock.
    if (s.thread.joinable()) s.thread.join();
    s.list = State::List::pending;
    s.thread.start(build); // the thread waits for the lock before it looks at the state
    s.running = true;
}

void toolkitReady()
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.running || s.list != State::List::pending) return;
        s.list = State::List::yes;
    }
    s.done.notify_all();
}

void wait()
{
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.running && s.list == State::List::pending) {
        s.list = State::List::no;
        s.done.notify_all();
    }
    s.done.wait(lock, [&] { return !s.running; });
    if (s.thread.joinable()) s.thread.join();
}

void waitAtFirstPolish()
{
    static FirstPolish firstPolish;
    if (running() && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&firstPolish);
}

bool running()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.running;
}

void* configuration()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configuration;
}

namespace {

struct Registered
{
    std::mutex mutex;
    std::set<QString> folders;
    bool any = false;
};

Registered& registered()
{
    static Registered r;
    return r;
}

} // namespace

void registerFonts(const std::string& folder)
{
    QString path = QString::fromStdString(folder);
    // Relative to the program's own folder (known before the application object exists).
    if (QDir::isRelativePath(path)) path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + '/' + path;
    path = QDir::cleanPath(path);
    Registered& r = registered();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.folders.insert(path).second) return;
    const bool any = !QDir(path).entryList({"*.ttf", "*.otf"}, QDir::Files).isEmpty();
    // The font configuration's application fonts, which the toolkit lists with the system's: read from the
    // configuration's cache of the folder (made at the first start), not font by font.
    FcInit();
    const QByteArray bytes = QFile::encodeName(path);
    if (!any || !FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(bytes.constData()))) {
        qWarning("No font in %s: the windows draw their text with the desktop's fonts", qPrintable(path));
        return;
    }
    r.any = true;
}

bool programFontsRegistered()
{
    Registered& r = registered();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.any;
}

namespace {

// A family name as the font configuration compares it: without blanks, in lower case.
std::string familyKey(const std::string& family)
{
    std::string key;
    for (const char c : family)
        if (c != ' ' && c != '\t') key += char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

std::string face(const std::string& family)
{
    static const std::map<std::string, std::string> faces = {
        {"arial", "Liberation Sans"},   {"couriernew", "Liberation Mono"}, {"courier", "Liberation Mono"},
        {"monaco", "DejaVu Sans Mono"}, {"system", "DejaVu Sans"},         {"smallsystem", "DejaVu Sans"},
        {"comicsansms", "Comic Neue"},
    };
    const auto it = faces.find(familyKey(family));
    return it == faces.end() ? family : it->second;
}

void useSystemFace()
{
    QFont f(QString::fromStdString(face("System")));
    f.setPixelSize(12);
    QGuiApplication::setFont(f);
}

} // namespace plat::FontSetUp

#include "platform/Picture.h"

#include "platform/Graphics.h"
#include "platform/SideThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtDebug>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace plat {

struct Picture::Impl
{
    QImage image;
    std::unique_ptr<plat::Graphics> graphics;
    QImage masked; // image with white made transparent
    std::uint64_t maskedRevision = ~std::uint64_t(0);
};

namespace {

// Pictures are kept in one of two formats: RGB32 when opaque, ARGB32 when the source has alpha.
QImage normalized(const QImage& source)
{
    if (source.isNull()) return QImage();
    return source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

struct ResourceCache
{
    std::mutex mutex;
    std::condition_variable read; // a resource that was being read is read
    std::string folder;           // empty: the default
    std::map<std::string, std::shared_ptr<Picture>> pictures;
    std::set<std::string> reading;   // read now, without the lock
    std::uint64_t folderChanges = 0; // a resource read from a folder since left is not kept
};

ResourceCache& resources()
{
    static ResourceCache cache;
    return cache;
}

std::string defaultResourceFolder()
{
    return (QCoreApplication::applicationDirPath() + "/Zelmora v3.1.app/Contents/Resources/").toStdString();
}

// A resource by name from the cache, or read now and kept. It is read without the cache's lock, so other resources
// can be had meanwhile; one asked for while it is read waits for it. While no folder is set it is read from
// defaultFolder, or, without one, from the default folder beside the program (only the application's thread asks
// for that); a thread of its own passes the one its caller read, or nothing, and then reads nothing. reserved: the
// caller marked the name as being read (a read ahead) when it asked for the read; the mark goes when it is done.
std::shared_ptr<Picture> cachedResource(const std::string& name, const std::optional<std::string>& defaultFolder,
                                        bool onApplicationThread, bool reserved = false)
{
    ResourceCache& cache = resources();
    std::unique_lock lock(cache.mutex);
    if (!reserved) cache.read.wait(lock, [&] { return !cache.reading.count(name); });
    const auto release = [&] {
        if (!reserved) return;
        cache.reading.erase(name);
        cache.read.notify_all();
    };
    auto it = cache.pictures.find(name);
    if (it != cache.pictures.end()) {
        release();
        return it->second;
    }
    if (cache.folder.empty() && !defaultFolder && !onApplicationThread) {
        release();
        return nullptr;
    }
    const std::string folder =
        !cache.folder.empty() ? cache.folder : (defaultFolder ? *defaultFolder : defaultResourceFolder());
    const std::uint64_t changes = cache.folderChanges;
    cache.reading.insert(name);
    lock.unlock();

    const QString path = QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name));
    std::shared_ptr<Picture> picture;
    if (QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        if (!image.isNull())
            picture = std::make_shared<Picture>(image);
        else
            qWarning("Picture: cannot read resource %s: %s", qUtf8Printable(path),
                     qUtf8Printable(reader.errorString()));
    } else {
        qWarning("Picture: missing resource %s", qUtf8Printable(path));
    }

    lock.lock();
    cache.reading.erase(name);
    if (cache.folderChanges == changes) cache.pictures.emplace(name, picture);
    lock.unlock();
    cache.read.notify_all();
    return picture;
}

// Resources read ahead on a thread of their own, one after the other.
struct Preloads
{
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::pair<std::string, std::optional<std::string>>> names; // name, default folder
    SideThread thread;
    bool busy = false;

    ~Preloads()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return !busy; });
        if (thread.joinable()) thread.join();
    }
};

Preloads& preloads()
{
    static Preloads p;
    return p;
}

void preloadAll()
{
    Preloads& p = preloads();
    for (;;) {
        std::pair<std::string, std::optional<std::string>> next;
        {
            std::lock_guard lock(p.mutex);
            if (p.names.empty()) {
                p.busy = false;
                p.idle.notify_all();
                return;
            }
            next = std::move(p.names.front());
            p.names.pop_front();
        }
        cachedResource(next.first, next.second, false, true);
    }
}

} // namespace

Picture::Picture(int width, int height) : d_(std::make_unique<Impl>())
{
    if (width > 0 && height > 0) {
        d_->image = QImage(width, height, QImage::Format_RGB32);
        if (d_->image.isNull())
            qWarning("Picture: cannot allocate %d x %d pixels", width, height);
        else
            d_->image.fill(Qt::white);
    }
}

Picture::Picture(const QImage& image) : d_(std::make_unique<Impl>())
{
    d_->image = normalized(image);
}

Picture::~Picture() = default;

std::shared_ptr<Picture> Picture::Open(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) {
        qWarning("Picture: no file %s", qUtf8Printable(file));
        return nullptr;
    }
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning("Picture: cannot read %s: %s", qUtf8Printable(file), qUtf8Printable(reader.errorString()));
        return nullptr;
    }
    return std::make_shared<Picture>(image);
}

std::shared_ptr<Picture> Picture::Resource(const std::string& name)
{
    return cachedResource(name, std::nullopt, true);
}

void Picture::preloadResource(const std::string& name)
{
    if (name.empty()) return;
    std::optional<std::string> defaultFolder;
    ResourceCache& cache = resources();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.pictures.count(name) || cache.reading.count(name)) return;
        if (cache.folder.empty()) defaultFolder = defaultResourceFolder();
        // Marked as being read from now on: a Resource asked for before the thread gets to it waits for that read.
        cache.reading.insert(name);
    }
    Preloads& p = preloads();
    std::unique_lock lock(p.mutex);
    p.names.emplace_back(name, std::move(defaultFolder));
    if (p.busy) return;
    // A thread that ended has said so and is ending without the lock.
    if (p.thread.joinable()) p.thread.join();
    try {
        p.thread.start(preloadAll);
        p.busy = true;
    } catch (const std::system_error&) {
        // Read when first asked for.
        const auto names = std::move(p.names);
        p.names.clear();
        lock.unlock();
        std::lock_guard cacheLock(cache.mutex);
        for (const auto& n : names)
            cache.reading.erase(n.first);
        cache.read.notify_all();
    }
}

void Picture::waitForPreloads()
{
    Preloads& p = preloads();
    std::unique_lock lock(p.mutex);
    p.idle.wait(lock, [&] { return !p.busy; });
    if (p.thread.joinable()) p.thread.join();
}

void Picture::setResourceFolder(const std::string& path)
{
    ResourceCache& cache = resources();
    std::lock_guard lock(cache.mutex);
    cache.folder = path;
    cache.pictures.clear();
    ++cache.folderChanges;
}

std::string Picture::resourceFolder()
{
    ResourceCache& cache = resources();
    std::lock_guard lock(cache.mutex);
    return cache.folder.empty() ? defaultResourceFolder() : cache.folder;
}

int Picture::Width() const
{
    return d_->image.width();
}

int Picture::Height() const
{
    return d_->image.height();
}

Color Picture::Pixel(int x, int y) const
{
    if (!d_->image.valid(x, y)) return Color();
    const QRgb v = d_->image.pixel(x, y);
    return Color(std::uint8_t(qRed(v)), std::uint8_t(qGreen(v)), std::uint8_t(qBlue(v)));
}

void Picture::Pixel(int x, int y, Color c)
{
    if (!d_->image.valid(x, y)) return;
    d_->image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    touch();
}

plat::Graphics& Picture::Graphics()
{
    if (!d_->graphics) {
        d_->graphics = std::make_unique<plat::Graphics>(&d_->image);
        d_->graphics->touched_ = [this] { touch(); };
    }
    return *d_->graphics;
}

bool Picture::IsUniform() const
{
    const QImage& img = d_->image;
    if (img.isNull()) return true;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

bool Picture::Save(const std::string& path) const
{
    if (d_->image.isNull()) return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!d_->image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage& Picture::image()
{
    return d_->image;
}

const QImage& Picture::image() const
{
    return d_->image;
}

const QImage& Picture::drawable() const
{
    if (!transparent_) return d_->image;
    if (d_->maskedRevision != revision_ || d_->masked.size() != d_->image.size()) {
        QImage masked = d_->image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < masked.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
            for (int x = 0; x < masked.width(); ++x)
                if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
        }
        d_->masked = std::move(masked);
        d_->maskedRevision = revision_;
    }
    return d_->masked;
}

} // namespace plat

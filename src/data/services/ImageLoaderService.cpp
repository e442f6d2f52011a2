#include "ImageLoaderService.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro {

namespace {

constexpr char kCacheFolderName[] = "/kavro_img_cache";
constexpr char kAcceptHeader[] = "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8";
constexpr char kUserAgent[] = "KAVRO-App/1.0";

void printDiagnostic(const QString& text) {
    QTextStream out(stdout);
    out << text << Qt::endl;
}

QString errnoText(const QString& path, int error) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The folder sits in a directory every user can write to: it must be ours, a real folder
// (not a link someone planted) and closed to everybody else.
bool prepareCacheFolder(const QString& dir, QString* error) {
    const QFileInfo info(dir);
    const QString parent = info.absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent)) {
        *error = parent + QStringLiteral(": no se pudo crear la carpeta");
        return false;
    }
    // The calls below are plain POSIX and need the path in the file system's own encoding.
    const QByteArray native = QFile::encodeName(dir);
    // An existing entry is accepted here because the checks below decide whether it can be used;
    // the mode applies only to a folder made now.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = errnoText(dir, errno);
        return false;
    }
    struct stat st {};
    // lstat describes the entry itself, where stat would follow a link and report its target, so
    // the link test below could never match.
    if (::lstat(native.constData(), &st) != 0) {
        *error = errnoText(dir, errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *error = dir + QStringLiteral(": es un enlace simbólico");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = dir + QStringLiteral(": no es una carpeta");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *error = dir + QStringLiteral(": pertenece a otro usuario");
        return false;
    }
    // Any group or other bit triggers the change: 0755 & 0077 is 0055, so the mode is reset to
    // 0700. This comes after the link and owner checks because chmod follows links.
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *error = errnoText(dir, errno);
        return false;
    }
    return true;
}

}  // namespace

// One pending result: completed once, resumes the one coroutine waiting on it.
struct ImageLoaderService::PendingResult {
    bool done = false;
    QByteArray value;
    std::coroutine_handle<> waiter;

    void complete(const QByteArray& result) {
        // A result can be reached both by a withdrawal and by the end of its download; the first
        // one wins.
        if (done)
            return;
        done = true;
        value = result;
        // The value is stored before the resume because await_resume reads it, and the handle is
        // cleared first so it can't be resumed twice.
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

// One download shared by every request for its URL. It stays in _waiters from its creation until
// it ends or is cancelled, but leaves _queue as soon as it starts.
struct ImageLoaderService::_ImageTask {
    QString url;
    bool cancelled = false;
    bool started = false;
    std::vector<std::shared_ptr<PendingResult>> waiters;
};

namespace {

// A template because PendingResult is a private nested type that code at namespace scope can't
// name; the member functions supply it as the argument.
template <class Pending>
struct PendingAwaiter {
    std::shared_ptr<Pending> pending;
    // The result may already be complete when the wait begins, for instance after a URL that was
    // rejected without a network request. Suspending then would wait for a resume that never
    // comes.
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    QByteArray await_resume() const { return pending->value; }
};

}  // namespace

ImageLoaderService::ImageLoaderService(QObject* parent) : ImageLoaderService(Options{}, parent) {}

ImageLoaderService::ImageLoaderService(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    m_network = m_options.network ? m_options.network : new QNetworkAccessManager(this);
    // One writer: files are written in the order the pictures came. One reader, apart, so a
    // read never waits behind a write's sync to disk.
    m_diskWriter.setMaxThreadCount(1);
    m_diskReader.setMaxThreadCount(1);
    if (m_options.memoryCacheEntries < 1)
        m_options.memoryCacheEntries = 1;
    if (m_options.maxActiveDownloads < 1)
        m_options.maxActiveDownloads = 1;
}

ImageLoaderService::~ImageLoaderService() {
    *m_alive = false;
    // Files on their way are finished (each is whole or absent either way); reads in flight
    // end with no picture.
    m_diskWriter.waitForDone();
    m_diskReader.waitForDone();
    // Each aborted download finishes at once and hands "no picture" to its waiters.
    const auto replies = m_replies;
    for (QNetworkReply* reply : replies)
        reply->abort();
    auto queue = std::move(_queue);
    for (auto& task : queue)
        completeAll(task->waiters, {});
}

ImageLoaderService* ImageLoaderService::instance() {
    // Created on first use without a parent and never deleted, so its destructor does not run at
    // program exit.
    static ImageLoaderService* loader = new ImageLoaderService(Options{});
    return loader;
}

QString ImageLoaderService::defaultDiskCacheDir() { return QDir::tempPath() + QLatin1String(kCacheFolderName); }

QByteArray ImageLoaderService::getFromMemory(const QString& url) {
    if (url.isEmpty())
        return {};
    const auto it = _memoryIndex.constFind(url);
    if (it == _memoryIndex.constEnd())
        return {};
    // Splicing moves the list node to the most recent end without copying it, and the iterators
    // stored in _memoryIndex stay valid.
    _memoryCache.splice(_memoryCache.end(), _memoryCache, it.value());
    return it.value()->second;
}

QStringList ImageLoaderService::memoryCacheUrls() const {
    QStringList urls;
    for (const auto& entry : _memoryCache)
        urls << entry.first;
    return urls;
}

QString ImageLoaderService::diskFilePath(const QString& url) const {
    if (!_diskCacheDir)
        return {};
    return *_diskCacheDir + u'/' + _urlToFilename(url);
}

QCoro::Task<QByteArray> ImageLoaderService::loadImage(QString url, CancelReady onCancelReady) {
    if (url.isEmpty())
        co_return QByteArray();
    if (QByteArray bytes = getFromMemory(url); !bytes.isNull())
        co_return bytes;

    auto pending = std::make_shared<PendingResult>();
    if (const auto wanted = _waiters.value(url)) {
        attachWaiter(wanted, pending, onCancelReady);
        PendingAwaiter<PendingResult> result{pending};
        co_return co_await result;
    }

    const bool onDisk = _ensureDiskInit() && m_diskFiles.contains(_urlToFilename(url));
    if (const QString path = diskFilePath(url); onDisk || m_writing.contains(path)) {
        // A file still being written is read from the bytes on their way to it.
        QByteArray bytes = m_writing.value(path);
        if (bytes.isEmpty()) {
            // Off the interface thread: on a slow disk a read is a dropped frame.
            const auto alive = m_alive;
            QFuture<QByteArray> reading = QtConcurrent::run(&m_diskReader, [path] {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    return QByteArray();
                QByteArray read = file.readAll();
                return file.error() == QFileDevice::NoError ? read : QByteArray();
            });
            bytes = co_await reading;
            if (!*alive)
                co_return QByteArray();
        }
        if (!bytes.isEmpty()) {
            _putInMemory(url, bytes);
            co_return bytes;
        }
    }

    // Someone may have asked for the same URL while the file was being looked at.
    if (const auto wanted = _waiters.value(url)) {
        attachWaiter(wanted, pending, onCancelReady);
        PendingAwaiter<PendingResult> result{pending};
        co_return co_await result;
    }

    auto task = std::make_shared<_ImageTask>();
    task->url = url;
    _waiters.insert(url, task);
    _queue.insert(_queue.begin(), task);  // the newest request goes first
    attachWaiter(task, pending, onCancelReady);
    _drainQueue();
    PendingAwaiter<PendingResult> result{pending};
    co_return co_await result;
}

void ImageLoaderService::attachWaiter(const std::shared_ptr<_ImageTask>& task,
                                      const std::shared_ptr<PendingResult>& pending,
                                      const CancelReady& onCancelReady) {
    task->waiters.push_back(pending);
    if (!onCancelReady)
        return;
    // The cancel action may be kept long after the request ended, so it holds only weak
    // references: it neither prolongs the task nor touches a deleted loader.
    QPointer<ImageLoaderService> self(this);
    std::weak_ptr<_ImageTask> weakTask = task;
    std::weak_ptr<PendingResult> weakPending = pending;
    onCancelReady([self, weakTask, weakPending] {
        if (self)
            self->withdraw(weakTask, weakPending);
    });
}

// A cancel withdraws only the request that made it; the download is dropped once nobody is
// left waiting for it, so a view that is still shown keeps its picture coming.
void ImageLoaderService::withdraw(const std::weak_ptr<_ImageTask>& weakTask,
                                  const std::weak_ptr<PendingResult>& weakPending) {
    const auto task = weakTask.lock();
    const auto pending = weakPending.lock();
    if (!task || !pending || pending->done)
        return;
    std::erase(task->waiters, pending);
    // Only a task still in the queue is cancelled; a started one runs on and its bytes still reach
    // the caches. Removing it from _waiters makes a later request for the URL create a new task
    // instead of joining the cancelled one, which stays queued until _drainQueue skips it.
    if (task->waiters.empty() && !task->started) {
        task->cancelled = true;
        if (_waiters.value(task->url) == task)
            _waiters.remove(task->url);
    }
    pending->complete({});
}

void ImageLoaderService::completeAll(std::vector<std::shared_ptr<PendingResult>>& waiters, const QByteArray& result) {
    // Completing resumes the waiting coroutines, which may come back here: take the list first.
    std::vector<std::shared_ptr<PendingResult>> taken;
    taken.swap(waiters);
    for (const auto& pending : taken)
        pending->complete(result);
}

bool ImageLoaderService::_ensureDiskInit() {
    if (_diskInitStarted)
        return _diskCacheDir.has_value();
    _diskInitStarted = true;
    const QString dir = m_options.diskCacheDir.isEmpty() ? defaultDiskCacheDir() : m_options.diskCacheDir;
    QString error;
    if (prepareCacheFolder(dir, &error)) {
        _diskCacheDir = dir;
        // Which pictures are on disk, known once: a picture that is not there goes straight to
        // the network, with no disk access on the way.
        const QStringList names = QDir(dir).entryList(QDir::Files, QDir::Unsorted);
        m_diskFiles = QSet<QString>(names.begin(), names.end());
        return true;
    }
    printDiagnostic(QStringLiteral("[ImageLoaderService] Error al inicializar caché en disco: ") + error);
    return false;
}

void ImageLoaderService::_putInMemory(const QString& url, const QByteArray& bytes) {
    if (const auto it = _memoryIndex.constFind(url); it != _memoryIndex.constEnd()) {
        // Replacing the bytes leaves the entry at its place in the recency order; only
        // getFromMemory moves it.
        it.value()->second = bytes;
        return;
    }
    // Room is made before inserting: with a limit of 160 and 160 entries, the oldest goes and the
    // new one brings the count back to 160. The index entry is removed first because its key is
    // read from the list node.
    while (int(_memoryIndex.size()) >= m_options.memoryCacheEntries && !_memoryCache.empty()) {
        _memoryIndex.remove(_memoryCache.front().first);
        _memoryCache.pop_front();
    }
    _memoryCache.emplace_back(url, bytes);
    _memoryIndex.insert(url, std::prev(_memoryCache.end()));
}

void ImageLoaderService::_drainQueue() {
    while (_activeDownloads < m_options.maxActiveDownloads && !_queue.empty()) {
        const auto task = _queue.front();
        _queue.erase(_queue.begin());
        // A cancelled task is dropped without taking up a download slot.
        if (task->cancelled) {
            if (_waiters.value(task->url) == task)
                _waiters.remove(task->url);
            completeAll(task->waiters, {});
            continue;
        }
        // The task has left the queue and its slot is counted before it runs, because it may
        // finish at once and call _drainQueue again from inside this loop.
        ++_activeDownloads;
        task->started = true;
        _downloadTask(task);  // runs on its own; it drains again when it ends
    }
}

QCoro::Task<void> ImageLoaderService::_downloadTask(std::shared_ptr<_ImageTask> task) {
    const auto alive = m_alive;
    QByteArray result;
    const QUrl url(task->url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty()) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", kAcceptHeader);
        request.setRawHeader("User-Agent", kUserAgent);
        QNetworkReply* reply = m_network->get(request);
        m_replies.insert(reply);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        deadline.start(m_options.timeout);

        co_await reply;

        deadline.stop();
        if (!*alive) {
            reply->deleteLater();
            completeAll(task->waiters, {});
            co_return;
        }
        m_replies.remove(reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status == 200) {
            result = reply->readAll();
            // readAll grows its buffer as the body arrives, up to twice the picture; the caches
            // keep these bytes, so they keep only what the picture needs.
            result.squeeze();
        }
        reply->deleteLater();
    }

    if (!result.isEmpty()) {
        _putInMemory(task->url, result);
        if (_diskCacheDir)
            _writeToDisk(diskFilePath(task->url), result);
    } else {
        result = QByteArray();
    }

    --_activeDownloads;
    if (_waiters.value(task->url) == task)
        _waiters.remove(task->url);
    completeAll(task->waiters, result);
    if (!*alive)
        co_return;
    _drainQueue();
    if (isIdle())
        Q_EMIT idle();
}

void ImageLoaderService::_writeToDisk(const QString& path, const QByteArray& bytes) {
    // Off the interface thread: the sync to disk can take long on a slow disk, and nobody waits
    // for it (the picture is in memory already). Written whole or not at all, so a reader never
    // sees half a picture.
    ++m_pendingDiskWrites;
    m_writing.insert(path, bytes);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path, bytes] {
        --m_pendingDiskWrites;
        if (watcher->result())
            m_diskFiles.insert(QFileInfo(path).fileName());
        // A later write of the same file keeps its entry.
        if (m_writing.value(path).constData() == bytes.constData())
            m_writing.remove(path);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&m_diskWriter, [path, bytes] {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            return file.commit();
        file.cancelWriting();
        return false;
    }));
}

// The name depends only on the URL, so a later run finds the same file. The hash covers the whole
// URL, query included, while the extension comes from the lower-cased path alone:
// "/a/Poster.JPEG?w=300" gives ".jpg", and an unlisted type gives ".img".
QString ImageLoaderService::_urlToFilename(const QString& url) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : url.toUtf8()) {
        // Going through quint8 keeps bytes above 127 from being sign-extended into the upper bits;
        // the unsigned multiplication simply wraps at 64 bits.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    QString extension = QStringLiteral(".img");
    const QUrl parsed(url);
    if (parsed.isValid()) {
        const QString path = parsed.path().toLower();
        if (path.endsWith(u".jpg") || path.endsWith(u".jpeg"))
            extension = QStringLiteral(".jpg");
        else if (path.endsWith(u".png"))
            extension = QStringLiteral(".png");
        else if (path.endsWith(u".webp"))
            extension = QStringLiteral(".webp");
    }
    return QStringLiteral("kavro_") + QString::number(hash, 16) + extension;
}

}  // namespace kavro

#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace kavro {

// Fetches pictures once and keeps their encoded bytes in a small LRU memory cache and in a
// folder of files on disk. At most a few downloads run at once; the newest request is served
// first, so what the user looks at now loads before what scrolled away.
class ImageLoaderService : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    struct Options {
        QNetworkAccessManager* network = nullptr;  // null: the loader owns one
        QString diskCacheDir;                      // empty: defaultDiskCacheDir()
        int memoryCacheEntries = 160;
        int maxActiveDownloads = 5;
        std::chrono::milliseconds timeout{12000};
    };

    using CancelAction = std::function<void()>;
    using CancelReady = std::function<void(CancelAction)>;

    explicit ImageLoaderService(QObject* parent = nullptr);
    explicit ImageLoaderService(Options options, QObject* parent = nullptr);
    ~ImageLoaderService() override;

    static ImageLoaderService* instance();
    // "<temporary directory>/kavro_img_cache"
    static QString defaultDiskCacheDir();

    // The cached bytes, or a null array. A hit becomes the most recently used entry.
    QByteArray getFromMemory(const QString& url);
    // The picture's bytes, or a null array when there is none. `onCancelReady` is called at
    // most once, synchronously, when the request has to wait for a download; the action it
    // gets withdraws this request (see docs/images.md).
    QCoro::Task<QByteArray> loadImage(QString url, CancelReady onCancelReady = {});

    static QString _urlToFilename(const QString& url);

    // Read-only views for diagnostics and tests.
    int activeDownloads() const { return _activeDownloads; }
    // No download running and none waiting for a slot.
    bool isIdle() const { return _activeDownloads == 0 && _queue.empty(); }
    int queuedCount() const { return int(_queue.size()); }
    int memoryCacheCount() const { return int(_memoryIndex.size()); }
    bool memoryContains(const QString& url) const { return _memoryIndex.contains(url); }
    QStringList memoryCacheUrls() const;  // oldest first
    std::optional<QString> diskCacheDir() const { return _diskCacheDir; }
    QString diskFilePath(const QString& url) const;  // empty when there is no disk cache
    // Downloaded pictures still being written to disk (off the interface thread).
    int pendingDiskWrites() const { return m_pendingDiskWrites; }

Q_SIGNALS:
    // The last running download ended and none was waiting for a slot.
    void idle();

private:
    struct PendingResult;
    struct _ImageTask;

    bool _ensureDiskInit();
    void _putInMemory(const QString& url, const QByteArray& bytes);
    void _writeToDisk(const QString& path, const QByteArray& bytes);
    void _drainQueue();
    QCoro::Task<void> _downloadTask(std::shared_ptr<_ImageTask> task);
    void attachWaiter(const std::shared_ptr<_ImageTask>& task, const std::shared_ptr<PendingResult>& pending,
                      const CancelReady& onCancelReady);
    void withdraw(const std::weak_ptr<_ImageTask>& task, const std::weak_ptr<PendingResult>& pending);
    static void completeAll(std::vector<std::shared_ptr<PendingResult>>& waiters, const QByteArray& result);

    Options m_options;
    QNetworkAccessManager* m_network = nullptr;

    // Recency order: oldest at the front.
    std::list<std::pair<QString, QByteArray>> _memoryCache;
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> _memoryIndex;
    std::vector<std::shared_ptr<_ImageTask>> _queue;  // index 0 is served next
    QHash<QString, std::shared_ptr<_ImageTask>> _waiters;  // URL -> the task its waiters hang on
    int _activeDownloads = 0;
    std::optional<QString> _diskCacheDir;
    bool _diskInitStarted = false;

    QThreadPool m_diskWriter;
    QThreadPool m_diskReader;
    int m_pendingDiskWrites = 0;
    QHash<QString, QByteArray> m_writing;  // file path -> the bytes being written to it
    QSet<QString> m_diskFiles;             // names of the files in the disk cache
    QSet<QNetworkReply*> m_replies;  // downloads in flight, aborted on destruction
    // Downloads hold a copy; false once the loader is gone, so they stop touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kavro

#pragma once
#include "core/Error.h"
#include "core/Value.h"
#include "net/DownloadTask.h"

#include <cstdint>
#include <memory>
#include <string>

class LargeFileDownloader;

// What a downloader reports. Every operation is optional; all calls arrive on the thread that
// called startDownloading, inside its wait.
class LargeFileDownloaderDelegate {
public:
    virtual ~LargeFileDownloaderDelegate() = default;
    // The request is about to be sent; the delegate may adjust it.
    virtual void largeFileDownloaderWillUseRequest(LargeFileDownloader&, net::Request&) {}
    virtual void downloadingWillStart(LargeFileDownloader&) {}
    // Only when the server announced the body's length.
    virtual void downloadProgressForUpdatedTo(LargeFileDownloader&, float /*fraction*/) {}
    // The whole body is on disk and the file is closed.
    virtual void downloadingDidEnd(LargeFileDownloader&) {}
    virtual void downloadingForFailedWithError(LargeFileDownloader&, const core::Error&) {}
};

// Fetches one URL straight into a file, piece by piece as the body arrives, so memory does
// not grow with the file. startDownloading returns only when the download is over, turning
// the main run loop meanwhile: touches, timers and drawing go on, and the delegate hears of
// the download on the main thread. One downloader serves one download.
//
// The downloader keeps itself alive while it downloads and while it reports, so its owner may
// drop it from inside any delegate call. Releasing it otherwise cancels the transfer.
class LargeFileDownloader : public net::DownloadTaskDelegate,
                            public std::enable_shared_from_this<LargeFileDownloader> {
public:
    static std::shared_ptr<LargeFileDownloader> initWithUrlAndFileName(std::string url, std::string fileName);
    ~LargeFileDownloader() override;
    LargeFileDownloader(const LargeFileDownloader&) = delete;
    LargeFileDownloader& operator=(const LargeFileDownloader&) = delete;

    // Runs the download; returns when it has ended, failed or been cancelled. Main thread.
    void startDownloading();
    // Ends the download at once; no delegate call follows.
    void cancel();

    const std::string& url() const { return _url; }
    const std::string& fileName() const { return _fileName; }
    std::shared_ptr<LargeFileDownloaderDelegate> delegate() const { return _delegate.lock(); }
    void setDelegate(std::weak_ptr<LargeFileDownloaderDelegate> delegate) { _delegate = std::move(delegate); }
    // Anything the caller attaches (held strongly, never looked at).
    const core::Value& context() const { return _context; }
    void setContext(core::Value context) { _context = std::move(context); }

    bool isFinished() const { return _finished; }
    int64_t expectedContentLength() const { return _expectedContentLength; }
    int64_t downloadedBytes() const { return _downloadedBytes; }

    // net::DownloadTaskDelegate
    void downloadTaskDidReceiveResponse(net::DownloadTask&, const net::Response& head) override;
    void downloadTaskDidReceiveData(net::DownloadTask&, std::string_view piece, int64_t receivedBytes,
                                    int64_t expectedContentLength) override;
    void downloadTaskDidFinish(net::DownloadTask&) override;
    void downloadTaskDidFail(net::DownloadTask&, const net::Error& error) override;

private:
    LargeFileDownloader(std::string url, std::string fileName);
    void openTargetFile();
    bool appendToFile(std::string_view piece);
    bool closeFile();
    // Ends the download and reports a file that could not be written.
    void failWithFileError(const std::string& what, int errorNumber, const std::string& reason = {});

    core::Value _context;
    std::string _url;
    std::string _fileName;
    int64_t _expectedContentLength = -1;
    int64_t _downloadedBytes = 0;
    std::shared_ptr<net::DownloadTask> _connection;
    int _fileHandle = -1;
    bool _finished = false;
    std::weak_ptr<LargeFileDownloaderDelegate> _delegate;
};

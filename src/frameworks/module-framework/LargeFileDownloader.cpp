/*
 * Downloads one URL into a file while the main run loop keeps turning. startDownloading consults
 * the delegate, starts the connection and waits; the connection's callbacks open the target file
 * on the response, append each piece and close the file at the end. The _finished flag ties this
 * together: every ending sets it, later callbacks return on seeing it, and the wait stops on it.
 * _fileHandle is -1 whenever no file is open, so closeFile can be called repeatedly.
 */
#include "LargeFileDownloader.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/RunLoop.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr char kFileErrorDomain[] = "LargeFileDownloaderFileError";

core::Error statusError(int status) {
    // The sentence with the status serves as both domain and message, so the domain differs from
    // status to status. The bare number is in userInfo under "statusCode", since code is -1 for
    // all of them.
    core::Error error;
    char domain[128];
    std::snprintf(domain, sizeof domain,
                  "LargeFileDownloader encountered response code other than 200 <= x < 300: %d", status);
    error.domain = domain;
    error.code = -1;
    error.message = domain;
    error.userInfo = {{"statusCode", core::Value(status)}};
    return error;
}

core::Error fileError(const std::string& fileName, const std::string& what, int errorNumber,
                      const std::string& reason = {}) {
    core::Error error;
    error.domain = kFileErrorDomain;
    error.code = errorNumber;
    // A reason given by the caller replaces the system's text for errorNumber, which still goes
    // into code.
    error.message = "Could not " + what + " the download's target file: " +
                    (reason.empty() ? std::string(std::strerror(errorNumber)) : reason);
    error.userInfo = {{"fileName", core::Value(fileName)}};
    return error;
}

core::Error fromNetError(const net::Error& netError) {
    core::Error error;
    error.domain = netError.domain;
    error.code = netError.code;
    error.message = netError.description;
    return error;
}

} // namespace

std::shared_ptr<LargeFileDownloader> LargeFileDownloader::initWithUrlAndFileName(std::string url,
                                                                                 std::string fileName) {
    return std::shared_ptr<LargeFileDownloader>(new LargeFileDownloader(std::move(url), std::move(fileName)));
}

LargeFileDownloader::LargeFileDownloader(std::string url, std::string fileName)
    : _url(std::move(url))
    , _fileName(std::move(fileName)) {}

LargeFileDownloader::~LargeFileDownloader() {
    if (_connection) _connection->cancel();
    closeFile();
}

void LargeFileDownloader::startDownloading() {
    assert(core::RunLoop::isMainThread());
    // A second call does nothing: a running or ended downloader is not started again.
    if (_connection || _finished) return;
    // Whoever holds the downloader may drop it from a delegate call while this still waits.
    auto self = shared_from_this();

    if (auto d = delegate()) d->downloadingWillStart(*this);
    if (_finished) return; // cancelled by the delegate

    net::Request request(_url);
    // A file may be served from elsewhere: the redirect is followed as a bare GET.
    request.redirects = net::Redirects::Follow;
    if (auto d = delegate()) d->largeFileDownloaderWillUseRequest(*this, request);
    // There is no connection for cancel() to stop yet, so this check is what keeps the request
    // from being sent.
    if (_finished) return;

    // The connection gets a weak pointer back, because this object owns it and a strong one would
    // form a cycle.
    _connection = net::DownloadTask::create(std::move(request),
                                            std::weak_ptr<net::DownloadTaskDelegate>(weak_from_this()));
    _connection->start();
    core::RunLoop::main().runUntil([this] { return _finished; });
}

void LargeFileDownloader::cancel() {
    // Set first, so that a callback arriving during the connection's cancel returns at once.
    _finished = true;
    if (_connection) _connection->cancel();
    closeFile();
}

void LargeFileDownloader::downloadTaskDidReceiveResponse(net::DownloadTask&, const net::Response& head) {
    if (_finished) return;
    int status = head.statusCode;
    if (status < 200 || status >= 300) {
        if (auto d = delegate()) d->downloadingForFailedWithError(*this, statusError(status));
        cancel();
    }
    _expectedContentLength = head.expectedContentLength;
    openTargetFile();
}

void LargeFileDownloader::openTargetFile() {
    std::string folder = std::filesystem::path(_fileName).parent_path().string();
    if (!folder.empty()) core::FileSystem::createDirectories(folder);
    closeFile();
    // Never through a link in the pack's folder, and only onto a regular file.
    std::string reason;
    _fileHandle = core::DataFile::open(_fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644, &reason);
    // Kept at once, since later calls such as close can change errno.
    int openError = errno;
    if (_finished) {
        // A refused answer still leaves the (empty) target file behind, but nothing more.
        closeFile();
        return;
    }
    if (_fileHandle < 0) {
        failWithFileError("open", openError, reason);
        return;
    }
    ::lseek(_fileHandle, 0, SEEK_END);
}

bool LargeFileDownloader::appendToFile(std::string_view piece) {
    if (_fileHandle < 0) {
        errno = EBADF;
        return false;
    }
    ::lseek(_fileHandle, 0, SEEK_END);
    const char* data = piece.data();
    size_t left = piece.size();
    while (left > 0) {
        // write may take only part of the piece, say 3000 of 8192 bytes; the loop then goes on
        // with the other 5192.
        ssize_t written = ::write(_fileHandle, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool LargeFileDownloader::closeFile() {
    if (_fileHandle < 0) return true;
    int fd = _fileHandle;
    // Cleared before the close, so a second call returns true instead of closing a descriptor
    // number that may by then belong to another file.
    _fileHandle = -1;
    return ::close(fd) == 0;
}

void LargeFileDownloader::failWithFileError(const std::string& what, int errorNumber,
                                            const std::string& reason) {
    // errorNumber arrived by value, so the close inside cancel() cannot disturb it. The delegate
    // is told last, when the downloader is already finished.
    cancel();
    auto error = fileError(_fileName, what, errorNumber, reason);
    core::logWarning("LargeFileDownloader", "%@", error.message);
    if (auto d = delegate()) d->downloadingForFailedWithError(*this, error);
}

void LargeFileDownloader::downloadTaskDidReceiveData(net::DownloadTask&, std::string_view piece, int64_t,
                                                     int64_t) {
    if (_finished) return;
    if (!appendToFile(piece)) {
        failWithFileError("write", errno);
        return;
    }
    if (_expectedContentLength > 0) {
        // Counted only when the length is known; otherwise downloadedBytes() stays 0 and no
        // progress is reported. With 1000 bytes expected, pieces of 250 and 500 report 0.25 and
        // 0.75.
        _downloadedBytes += static_cast<int64_t>(piece.size());
        if (auto d = delegate())
            d->downloadProgressForUpdatedTo(*this, static_cast<float>(_downloadedBytes) /
                                                       static_cast<float>(_expectedContentLength));
    }
}

void LargeFileDownloader::downloadTaskDidFinish(net::DownloadTask&) {
    if (_finished) return;
    _finished = true;
    // Data can still be lost when the file is closed (a full disk shows up here).
    if (!closeFile()) {
        auto error = fileError(_fileName, "close", errno);
        core::logWarning("LargeFileDownloader", "%@", error.message);
        if (auto d = delegate()) d->downloadingForFailedWithError(*this, error);
        return;
    }
    if (auto d = delegate()) d->downloadingDidEnd(*this);
}

void LargeFileDownloader::downloadTaskDidFail(net::DownloadTask&, const net::Error& error) {
    if (_finished) return;
    _finished = true;
    closeFile();
    if (auto d = delegate()) d->downloadingForFailedWithError(*this, fromNetError(error));
}

#pragma once
#include "app/database/RizareWorkoutEntity.h"
#include "app/database/UserEntity.h"
#include "app/server/WorkoutSyncNotifications.h"
#include "core/NotificationCenter.h"
#include "device/Application.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {
class Timer;
}
class RizareDatabase;
class ZVMeModule;
class ZVMGamificationModule;
class ZVNetworkEngine;
class ZVNetworkSession;
class ZVNErrorResponse;
class ZVNSyncSessionSuccessResponse;
class ZVNUploadSessionSuccessResponse;

// Keeps the user's stored workouts and the web service in step: uploads every workout the
// service does not have yet, one at a time, then downloads the sessions changed on the
// service since the last sync, 20 per page, into the store. The shell creates one at launch,
// gives it the store and starts a sync for the logged-in user (never for the anonymous one).
//
// A workout is never on its way up twice: while its upload runs, a new sync leaves it alone, and
// a workout whose upload got no answer, a server error or an answer without a usable session id
// (the service may have stored it all the same) is sent again only after a download: the
// service's copy gives the workout its id and nothing is sent again. Only a refused request (4xx)
// is known not to be on the service. The mark is stored with the workout before its upload is
// sent, so that it holds after a restart too, however the run ended. A sync that failed runs
// again by itself after kRetryAfterFailureSeconds while its user stays logged in (a rejected
// login waits for the next login instead). See docs/workout-sync.md.
//
// Main thread only: the application calls in on it and the engine answers on the main queue.
// Notifications go to the default centre.
class RizareServer : public std::enable_shared_from_this<RizareServer> {
public:
    // The user-defaults key of a user's last sync time: this prefix and the user's global id.
    static constexpr char kLastSyncTimestampDefaultsKeyFormat[] = "LastSyncTimestampDefaultsKey_%lld";
    static constexpr int kSessionsPerPage = 20;
    // After a failed sync: the wait before it runs again by itself (the same wait after which
    // coming back to the application runs it).
    static constexpr double kRetryAfterFailureSeconds = 300;

    // An empty queue, no store, the shared engine and gamification module.
    static std::shared_ptr<RizareServer> create();
    ~RizareServer();

    std::shared_ptr<RizareDatabase> database() const { return _database; }
    void setDatabase(std::shared_ptr<RizareDatabase> database) { _database = std::move(database); }
    // The engine the calls go to (the shared one unless set).
    void setNetworkEngine(std::shared_ptr<ZVNetworkEngine> engine) { _engine = std::move(engine); }
    // The module whose current user tells the last gamification update sent with an upload;
    // without one the upload asks for no gamification changes.
    void setMeModule(std::weak_ptr<ZVMeModule> meModule) { _meModule = std::move(meModule); }
    // Takes the gamification part of every upload's answer.
    void setGamificationModule(std::shared_ptr<ZVMGamificationModule> module) {
        _gamificationModule = std::move(module);
    }

    // Uploads the user's workouts not yet on the service, then downloads.
    void syncWorkoutsForUser(const UserEntity& user);
    // Uploads the workout now, or queues it while another upload runs.
    void uploadWorkoutForUser(const RizareWorkoutEntity& workout, const UserEntity& user);

    bool isDownloadActive() const { return _downloadActive; }
    // Seconds of absolute time; 0 when not set. A successful download sets the first and
    // clears the second, a failed one the reverse.
    double lastSuccessfulSync() const { return _lastSuccessfulSync; }
    double lastFailedSync() const { return _lastFailedSync; }

    // For the tests and the shell's state checks.
    bool isUploading() const;
    bool isRetryScheduled() const;
    size_t queuedWorkoutCount() const;
    const std::vector<int>& uploadedLocalSessionIds() const { return _uploadedLocalSessionIds; }

private:
    RizareServer();

    void uploadNextWorkoutForUser(const RizareWorkoutEntity& workout, const UserEntity& user);
    void sessionUploadDidFinishForUser(const RizareWorkoutEntity& workout,
                                       const std::shared_ptr<ZVNUploadSessionSuccessResponse>& response,
                                       const UserEntity& user);
    void sessionUploadDidFailWithErrorForUser(const std::shared_ptr<ZVNErrorResponse>& error,
                                              const UserEntity& user);
    // Clears the current upload and goes on with the first queued workout, or the download
    // when none is queued.
    void continueWithNextWorkoutForUser(const UserEntity& user);
    // Stores the mark of an upload that may reach the service unanswered; false when the store
    // could not keep it.
    bool storeUploadUnanswered(RizareWorkoutEntity workout, bool unanswered);
    void downloadWorksoutsForUser(const UserEntity& user);
    // False when the store refused one of the page's sessions (the rest are not tried).
    bool storeSessionsOfPage(const ZVNSyncSessionSuccessResponse& page, const UserEntity& user);
    void finishSyncWithTimestampForUser(int64_t timestamp, const UserEntity& user);
    void finishSyncWithErrorForUser(const std::shared_ptr<ZVNErrorResponse>& error, const UserEntity& user);
    // Runs the sync for the user again after kRetryAfterFailureSeconds (once, however many
    // failures come meanwhile); the user's logout or another user's login calls it off.
    void scheduleRetryForUser(const UserEntity& user);
    void cancelRetry();
    void observeUserChanges();

    void beginBackgroundTask();
    void endBackgroundTask();
    std::shared_ptr<ZVNetworkEngine> engine() const;
    static std::string lastSyncTimestampKeyForUser(const UserEntity& user);

    // Guards the current upload and the queue.
    mutable std::mutex _lock;
    RizareWorkoutEntity _currentlyUploadingWorkout;
    std::deque<RizareWorkoutEntity> _uploadQueue;

    // The users of the running upload and download.
    UserEntity _uploadUser;
    UserEntity _downloadUser;
    std::vector<int> _uploadedLocalSessionIds;
    // The running download was started (or a queued workout passed over) to look for workouts
    // whose upload went unanswered; the uploads follow it.
    bool _syncAfterDownload = false;
    device::BackgroundTaskIdentifier _bgTask = device::kInvalidBackgroundTask;
    bool _downloadActive = false;
    double _lastSuccessfulSync = 0;
    double _lastFailedSync = 0;
    std::shared_ptr<core::Timer> _retryTimer;
    UserEntity _retryUser;
    std::vector<core::Observation> _userObservations;
    std::shared_ptr<RizareDatabase> _database;
    std::shared_ptr<ZVNetworkEngine> _engine;
    std::weak_ptr<ZVMeModule> _meModule;
    std::shared_ptr<ZVMGamificationModule> _gamificationModule;
};

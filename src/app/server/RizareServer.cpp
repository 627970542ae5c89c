#include "app/server/RizareServer.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/server/RizareWorkoutEntityToZVNetworkSession.h"
#include "common/ZVAdXHandler.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"
#include "frameworks/me-area/me/ZVMeModule.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "sdk/Analytics.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The service turned the stored login down: trying again cannot help until the user logs in.
constexpr int kRejectedLoginStatus = 402;

// Only a refusal of the request (4xx) tells that the service did not store the session. A
// server error may come after the session was stored (a service that fails on its way out, a
// proxy in front of it), and without a status nothing is known at all.
bool serviceRefusedUpload(const ZVNErrorResponse* error) {
    return error && error->httpStatusCode() >= 400 && error->httpStatusCode() <= 499;
}

DownloadedSession downloadedSessionFromNetworkSession(const ZVNetworkSession& s) {
    DownloadedSession d;
    d.globalSessionId = s.globalSessionId();
    d.deletedOnServerAt = s.deletedOnServerAt();
    d.workoutType = s.workoutType();
    d.startDate = s.startDate();
    d.totalRepetitions = s.totalRepetitions();
    d.totalDuration = s.totalDuration();
    d.totalPause = s.totalPause();
    d.kCal = s.kCal();
    for (size_t i = 0; i < s.numberOfSets(); ++i) {
        d.sets.push_back(
            {s.repetitionsOfSetAtIndex(i), s.repetitionsGoalOfSetAtIndex(i), s.durationOfSetAtIndex(i)});
    }
    d.trainingPlanLevel = s.trainingPlanLevel();
    d.trainingPlanDay = s.trainingPlanDay();
    return d;
}

// Held by the callbacks of one request. When the request is dropped without calling either
// of them (a silent cancellation), the work it stood for is released on the main thread, so
// that the server is never left waiting for an answer that cannot come.
class Ticket {
public:
    explicit Ticket(std::function<void()> onDroppedUnanswered)
        : _onDropped(std::move(onDroppedUnanswered)) {}
    ~Ticket() {
        if (!_answered && _onDropped) core::RunLoop::main().async(std::move(_onDropped));
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    // True the first time: only one answer counts.
    bool answer() {
        if (_answered) return false;
        _answered = true;
        return true;
    }

private:
    bool _answered = false;
    std::function<void()> _onDropped;
};

} // namespace

std::shared_ptr<RizareServer> RizareServer::create() {
    std::shared_ptr<RizareServer> server(new RizareServer());
    server->observeUserChanges();
    return server;
}

RizareServer::RizareServer() = default;

RizareServer::~RizareServer() {
    cancelRetry();
    endBackgroundTask();
}

void RizareServer::observeUserChanges() {
    std::weak_ptr<RizareServer> weakSelf = weak_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    _userObservations.push_back(
        center.addObserver(UserDidLogoutNotification, nullptr, [weakSelf](const core::Notification&) {
            if (auto self = weakSelf.lock()) self->cancelRetry();
        }));
    _userObservations.push_back(
        center.addObserver(UserDidChangeNotification, nullptr, [weakSelf](const core::Notification& n) {
            auto self = weakSelf.lock();
            // The same user again (its account data was refreshed) keeps the retry.
            if (self && n.object != self->_retryUser.object().get()) self->cancelRetry();
        }));
}

std::shared_ptr<ZVNetworkEngine> RizareServer::engine() const {
    return _engine ? _engine : ZVNetworkEngine::defaultEngine();
}

bool RizareServer::isRetryScheduled() const {
    return _retryTimer && _retryTimer->isValid();
}

bool RizareServer::isUploading() const {
    std::lock_guard lock(_lock);
    return static_cast<bool>(_currentlyUploadingWorkout);
}

size_t RizareServer::queuedWorkoutCount() const {
    std::lock_guard lock(_lock);
    return _uploadQueue.size();
}

// ---- Uploads ----

void RizareServer::syncWorkoutsForUser(const UserEntity& user) {
    if (!_database || !user) return;
    std::vector<RizareWorkoutEntity> workouts = _database->localWorkoutsForUser(user);
    if (workouts.empty()) {
        downloadWorksoutsForUser(user);
        return;
    }
    // A workout whose last upload got no answer may be on the service all the same: the
    // download looks for it first (and gives it the service's id), the uploads follow. While an
    // upload runs, such a workout waits in the queue and is passed over there for the download.
    const bool mayBeOnService =
        !isUploading() && std::any_of(workouts.begin(), workouts.end(),
                                      [](const RizareWorkoutEntity& w) { return w.uploadUnanswered(); });
    if (mayBeOnService) {
        _syncAfterDownload = true;
        downloadWorksoutsForUser(user);
        return;
    }
    for (const RizareWorkoutEntity& workout : workouts)
        uploadWorkoutForUser(workout, user);
}

void RizareServer::uploadWorkoutForUser(const RizareWorkoutEntity& workout, const UserEntity& user) {
    if (!workout) return;
    {
        std::lock_guard lock(_lock);
        if (_currentlyUploadingWorkout) {
            const int localId = workout.localSessionId();
            // The workout on its way up is not queued again either: it would be sent twice.
            const bool known = _currentlyUploadingWorkout.localSessionId() == localId ||
                               std::any_of(_uploadQueue.begin(), _uploadQueue.end(), [&](const auto& queued) {
                                   return queued.localSessionId() == localId;
                               });
            if (!known) _uploadQueue.push_back(workout);
            return;
        }
    }
    uploadNextWorkoutForUser(workout, user);
}

void RizareServer::uploadNextWorkoutForUser(const RizareWorkoutEntity& workout, const UserEntity& user) {
    {
        std::lock_guard lock(_lock);
        if (_currentlyUploadingWorkout) return;
        _currentlyUploadingWorkout = workout;
    }
    const int localId = workout.localSessionId();
    // Sent already in this run, or on the service by now (a download recognised the service's
    // copy of it while it waited): not again; the queue goes on.
    if (workout.globalSessionId() != 0 ||
        std::find(_uploadedLocalSessionIds.begin(), _uploadedLocalSessionIds.end(), localId) !=
            _uploadedLocalSessionIds.end()) {
        continueWithNextWorkoutForUser(user);
        return;
    }
    // An upload of it went unanswered, in this run or an earlier one: it waits for the download
    // that follows the queue, which looks for the service's copy first.
    if (workout.uploadUnanswered()) {
        _syncAfterDownload = true;
        continueWithNextWorkoutForUser(user);
        return;
    }
    // Marked before it goes, so that however this run ends, the next one looks for the
    // service's copy before sending it again. Without the mark kept it is not sent: it stays
    // unsent for the next try.
    if (!storeUploadUnanswered(workout, true)) {
        {
            std::lock_guard lock(_lock);
            _currentlyUploadingWorkout = RizareWorkoutEntity();
        }
        scheduleRetryForUser(user);
        return;
    }

    beginBackgroundTask();
    auto session = std::make_shared<RizareWorkoutEntityToZVNetworkSession>(workout);
    std::optional<core::Date> lastGamificationUpdatedAt;
    if (auto meModule = _meModule.lock()) {
        if (auto current = meModule->currentUser())
            lastGamificationUpdatedAt = ZVMGamificationModule::lastGamificationDataUpdatedAtToSend(*current);
    }

    // The callbacks may be dropped on the engine's thread: they hold no store object, the
    // workout and the user stay here.
    _uploadUser = user;
    std::weak_ptr<RizareServer> weakSelf = weak_from_this();
    auto ticket = std::make_shared<Ticket>([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->endBackgroundTask();
        self->sessionUploadDidFailWithErrorForUser(nullptr, self->_uploadUser);
    });
    engine()->uploadSessionAndLastGamificationUpdatedAtSuccessError(
        session, lastGamificationUpdatedAt,
        [weakSelf, ticket](std::shared_ptr<ZVNUploadSessionSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !ticket->answer()) return;
            self->endBackgroundTask();
            // Accepted, but without the session's id the workout cannot be tied to the
            // service's copy: as with no answer, the next sync looks for that copy first.
            if (!response || response->globalSessionId() <= 0) {
                core::logWarning("RizareServer", "an upload was accepted without a usable session id");
                self->sessionUploadDidFailWithErrorForUser(nullptr, self->_uploadUser);
                return;
            }
            RizareWorkoutEntity workout;
            {
                std::lock_guard lock(self->_lock);
                workout = self->_currentlyUploadingWorkout;
            }
            self->sessionUploadDidFinishForUser(workout, response, self->_uploadUser);
        },
        [weakSelf, ticket](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self || !ticket->answer()) return;
            self->endBackgroundTask();
            self->sessionUploadDidFailWithErrorForUser(error, self->_uploadUser);
        });
}

void RizareServer::sessionUploadDidFinishForUser(
    const RizareWorkoutEntity& workout, const std::shared_ptr<ZVNUploadSessionSuccessResponse>& response,
    const UserEntity& user) {
    device::Application::shared().setNetworkActivityIndicatorVisible(false);
    sdk::Analytics::shared().logEvent("SportSession.Uploaded");
    if (auto handler = ZVAdXHandler::defaultHandler()) handler->sendEvent("SportSession.Uploaded");

    _uploadedLocalSessionIds.push_back(workout.localSessionId());
    RizareWorkoutEntity uploaded = workout;
    uploaded.setGlobalSessionId(response->globalSessionId());
    uploaded.setUploadDate(core::Date::now());
    uploaded.setUploadUnanswered(false);
    // Not recorded: the workout is not sent again in this run (it is in the list above), and
    // its stored mark has a later run look for the service's copy before sending it.
    if (_database && !_database->save())
        core::logError("RizareServer", "the upload of workout %d could not be recorded",
                       workout.localSessionId());

    auto gamification = _gamificationModule ? _gamificationModule : ZVMGamificationModule::defaultModule();
    gamification->parseAndHandleGamificationDataResponse(response);

    core::NotificationCenter::defaultCenter().post(
        WorkoutUploadDidFinishNotification, workout.object().get(),
        core::Dictionary{{core::kUserObjectKey, core::Value::fromObject(workout.object())}});

    continueWithNextWorkoutForUser(user);
}

void RizareServer::sessionUploadDidFailWithErrorForUser(const std::shared_ptr<ZVNErrorResponse>& error,
                                                        const UserEntity& user) {
    device::Application::shared().setNetworkActivityIndicatorVisible(false);
    // The workout stays unsent (the next sync offers it again); the queue waits for the next
    // successful upload.
    RizareWorkoutEntity workout;
    {
        std::lock_guard lock(_lock);
        workout = std::exchange(_currentlyUploadingWorkout, RizareWorkoutEntity());
    }
    // A refused request was not stored; after anything else (no answer, a server error, an
    // answer without the session's id) the service may hold it, and the workout keeps its mark.
    if (workout && serviceRefusedUpload(error.get())) (void)storeUploadUnanswered(workout, false);
    if (!error || error->httpStatusCode() != kRejectedLoginStatus) scheduleRetryForUser(user);
}

void RizareServer::continueWithNextWorkoutForUser(const UserEntity& user) {
    RizareWorkoutEntity next;
    {
        std::lock_guard lock(_lock);
        _currentlyUploadingWorkout = RizareWorkoutEntity();
        if (!_uploadQueue.empty()) {
            next = _uploadQueue.front();
            _uploadQueue.pop_front();
        }
    }
    if (next)
        uploadNextWorkoutForUser(next, user);
    else
        downloadWorksoutsForUser(user);
}

bool RizareServer::storeUploadUnanswered(RizareWorkoutEntity workout, bool unanswered) {
    if (workout.uploadUnanswered() == unanswered) return true;
    workout.setUploadUnanswered(unanswered);
    if (_database && _database->save()) return true;
    core::logError("RizareServer", "the upload mark of workout %d could not be stored",
                   workout.localSessionId());
    return false;
}

// ---- Download ----

std::string RizareServer::lastSyncTimestampKeyForUser(const UserEntity& user) {
    return core::format(kLastSyncTimestampDefaultsKeyFormat, static_cast<long long>(user.globalId()));
}

void RizareServer::downloadWorksoutsForUser(const UserEntity& user) {
    // One download at a time: a second one would store the same pages twice over.
    if (_downloadActive) return;
    _downloadActive = true;

    const std::string key = lastSyncTimestampKeyForUser(user);
    auto timestamp = std::make_shared<int64_t>(0);
    auto storeFailed = std::make_shared<bool>(false);
    const core::Value stored = core::UserDefaults::standard().objectForKey(key);
    if (const std::string* text = stored.asString())
        *timestamp = std::strtoll(text->c_str(), nullptr, 10);
    else
        *timestamp = stored.intOr(0);

    beginBackgroundTask();
    // As for uploads, the callbacks hold no store object.
    _downloadUser = user;
    std::weak_ptr<RizareServer> weakSelf = weak_from_this();
    auto ticket = std::make_shared<Ticket>([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->endBackgroundTask();
        self->finishSyncWithErrorForUser(nullptr, self->_downloadUser);
    });
    engine()->syncSessionsWithLastSyncTimestampOptionsResultsPerPageSyncPageSuccessSyncFinishedError(
        *timestamp, 0, kSessionsPerPage,
        [weakSelf, timestamp, storeFailed](std::shared_ptr<ZVNSyncSessionSuccessResponse> page) {
            auto self = weakSelf.lock();
            if (!self) {
                page->setCancelSync(true);
                return;
            }
            // A page the store refused ends the download as a failed one, without moving the
            // sync point, so that the next download brings its sessions again (those stored
            // meanwhile are skipped).
            if (!self->storeSessionsOfPage(*page, self->_downloadUser)) {
                *storeFailed = true;
                page->setCancelSync(true);
                return;
            }
            if (page->now() != 0) *timestamp = page->now();
            core::NotificationCenter::defaultCenter().post(WorkoutSyncDidProgressNotification);
        },
        [weakSelf, ticket, timestamp, storeFailed] {
            auto self = weakSelf.lock();
            if (!self || !ticket->answer()) return;
            self->endBackgroundTask();
            if (*storeFailed)
                self->finishSyncWithErrorForUser(nullptr, self->_downloadUser);
            else
                self->finishSyncWithTimestampForUser(*timestamp, self->_downloadUser);
        },
        [weakSelf, ticket](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self || !ticket->answer()) return;
            self->endBackgroundTask();
            self->finishSyncWithErrorForUser(error, self->_downloadUser);
        });
}

bool RizareServer::storeSessionsOfPage(const ZVNSyncSessionSuccessResponse& page, const UserEntity& user) {
    if (!_database) return false;
    for (const auto& session : page.sessions()) {
        if (session && !_database->saveSessionForUser(downloadedSessionFromNetworkSession(*session), user)) {
            core::logError("RizareServer", "a downloaded session could not be stored");
            return false;
        }
    }
    return true;
}

void RizareServer::finishSyncWithTimestampForUser(int64_t timestamp, const UserEntity& user) {
    if (timestamp != 0) {
        auto& defaults = core::UserDefaults::standard();
        defaults.setObjectForKey(core::format("%lld", static_cast<long long>(timestamp)),
                                 lastSyncTimestampKeyForUser(user));
        defaults.synchronize();
    }
    _downloadActive = false;
    _lastSuccessfulSync = core::absoluteTime();
    _lastFailedSync = 0;
    cancelRetry();
    // What the service holds is known now: the workouts still unsent lose their mark (but the
    // one on its way up) and go up.
    bool marksCleared = true;
    std::vector<RizareWorkoutEntity> unsent =
        _database ? _database->localWorkoutsForUser(user) : std::vector<RizareWorkoutEntity>();
    RizareWorkoutEntity uploading;
    {
        std::lock_guard lock(_lock);
        uploading = _currentlyUploadingWorkout;
    }
    for (RizareWorkoutEntity& workout : unsent) {
        if (workout.uploadUnanswered() && !(workout == uploading) && !storeUploadUnanswered(workout, false))
            marksCleared = false;
    }
    const bool uploadsWait = std::exchange(_syncAfterDownload, false);
    core::NotificationCenter::defaultCenter().post(WorkoutSyncDidFinishNotification);
    // A mark the store kept would send the sync looking again and again: it waits for the retry.
    if (!marksCleared)
        scheduleRetryForUser(user);
    else if (uploadsWait && !unsent.empty())
        syncWorkoutsForUser(user);
}

void RizareServer::finishSyncWithErrorForUser(const std::shared_ptr<ZVNErrorResponse>& error,
                                              const UserEntity& user) {
    // The stored timestamp stays: the next download starts from the same point.
    _downloadActive = false;
    _lastFailedSync = core::absoluteTime();
    _lastSuccessfulSync = 0;
    // The uploads that waited for this download wait for the next try.
    _syncAfterDownload = false;
    if (!error || error->httpStatusCode() != kRejectedLoginStatus) scheduleRetryForUser(user);
    core::NotificationCenter::defaultCenter().post(WorkoutSyncDidFinishNotification);
}

// ---- Trying again ----

void RizareServer::scheduleRetryForUser(const UserEntity& user) {
    if (!user || isRetryScheduled()) return;
    _retryUser = user;
    std::weak_ptr<RizareServer> weakSelf = weak_from_this();
    _retryTimer = core::RunLoop::main().after(kRetryAfterFailureSeconds, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->_retryTimer.reset();
        UserEntity user = std::exchange(self->_retryUser, UserEntity());
        self->syncWorkoutsForUser(user);
    });
}

void RizareServer::cancelRetry() {
    if (_retryTimer) _retryTimer->invalidate();
    _retryTimer.reset();
    _retryUser = UserEntity();
}

// ---- Background time ----

void RizareServer::beginBackgroundTask() {
    // Uploads and downloads follow one another; one task covers whichever runs.
    endBackgroundTask();
    std::weak_ptr<RizareServer> weakSelf = weak_from_this();
    _bgTask = device::Application::shared().beginBackgroundTask([weakSelf] {
        // Out of background time: the task is over; the request runs on as far as it gets.
        core::RunLoop::main().async([weakSelf] {
            if (auto self = weakSelf.lock()) self->_bgTask = device::kInvalidBackgroundTask;
        });
    });
}

void RizareServer::endBackgroundTask() {
    if (_bgTask == device::kInvalidBackgroundTask) return;
    device::Application::shared().endBackgroundTask(_bgTask);
    _bgTask = device::kInvalidBackgroundTask;
}

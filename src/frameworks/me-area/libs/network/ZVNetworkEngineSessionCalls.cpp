// The engine's session calls: upload of one session, paged download of the changed ones.
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/records/RecordReading.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncSessions.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadManualSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadSession.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"

// Uploads go out as one request, whose class depends on how the session was entered. Downloads are
// described to downloadPages as a set of functions: it asks for a page's request, queues it, hands
// the answer back, and decides from the returned item count and stop flag whether another page
// follows.
void ZVNetworkEngine::uploadSessionAndLastGamificationUpdatedAtSuccessError(
    std::shared_ptr<ZVNetworkSession> session, std::optional<core::Date> lastGamificationUpdatedAt,
    std::function<void(std::shared_ptr<ZVNUploadSessionSuccessResponse>)> success, ZVNErrorBlock error) {
    // A null session becomes a default one, since the lines below dereference it.
    if (!session) session = std::make_shared<ZVNetworkSession>();
    std::shared_ptr<ZVServerOperation> request;
    // Only the manual request takes the gamification date; for other sessions it goes unused.
    if (session->manuallyEntered())
        request = std::make_shared<ZVServerRequestUploadManualSession>(*session, lastGamificationUpdatedAt);
    else
        request = std::make_shared<ZVServerRequestUploadSession>(session);
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(std::move(request));
}

void ZVNetworkEngine::syncSessionsWithLastSyncTimestampOptionsResultsPerPageSyncPageSuccessSyncFinishedError(
    int64_t lastSyncTimestamp, uint32_t options, int resultsPerPage,
    std::function<void(std::shared_ptr<ZVNSyncSessionSuccessResponse>)> syncPageSuccess,
    std::function<void()> syncFinished, ZVNErrorBlock error) {
    PagedDownload download;
    download.resultsPerPage = resultsPerPage;
    // Captured by value, because later pages are built after this method has returned. The page
    // size must equal download.resultsPerPage, against which a page is judged full.
    download.requestForPage = [lastSyncTimestamp, options, resultsPerPage](int page) {
        return std::make_shared<ZVServerRequestSyncSessions>(lastSyncTimestamp, options, page,
                                                             resultsPerPage);
    };
    download.handlePage = [syncPageSuccess =
                               std::move(syncPageSuccess)](std::shared_ptr<ZVNSuccessResponse> response) {
        auto page = std::dynamic_pointer_cast<ZVNSyncSessionSuccessResponse>(response);
        // An answer of another class counts as an empty page, which ends the download.
        if (!page) return std::pair<size_t, bool>{0, false};
        // Must run before cancelSync() is read below, as the callback may set it.
        if (syncPageSuccess) syncPageSuccess(page);
        // Elements that are no session still fill the page: a page is full by what the
        // service sent, or the pages after it would be lost.
        const core::Array* elements =
            zvnetwork_detail::list(zvnetwork_detail::answer(page->responseDictionary()), "sessions");
        // With 20 per page, 20 elements of which 2 are no sessions count as 20, so the next page
        // is asked for; counting 18 would end the download. A missing list counts as 0.
        return std::pair<size_t, bool>{elements ? elements->size() : 0, page->cancelSync()};
    };
    download.finished = std::move(syncFinished);
    download.error = std::move(error);
    downloadPages(std::move(download));
}

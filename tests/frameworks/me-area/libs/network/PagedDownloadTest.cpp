// The engine's paged download, with a page request of the sessions sync call.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

#include "core/Format.h"

using namespace network_test;

namespace {

// One page of the sync answer: how many sessions it held.
class PageResponse : public ZVNSuccessResponse {
public:
    PageResponse(int status, std::optional<core::Dictionary> dictionary)
        : ZVNSuccessResponse(status, std::move(dictionary)) {
        // The answer may carry no dictionary, so a null pointer is passed on instead of
        // dereferencing an empty optional. A missing "sessions", or one that is no array, counts
        // as 0 sessions.
        const auto& d = responseDictionary();
        const core::Array* list =
            NullBehaveLikeNil::array(NullBehaveLikeNil::value(d ? &*d : nullptr, "sessions"));
        sessions = list ? list->size() : 0;
    }
    size_t sessions = 0;
    bool cancelSync = false;
};

class PageRequest : public ZVServerOperation {
public:
    // Both numbers go out as texts, "1" and not 1, which is why the tests below compare page
    // numbers with strings.
    PageRequest(int page, int perPage)
        : ZVServerOperation("/runsessions/v2/sync", "POST",
                            core::Dictionary{{"lastUpdatedAt", "0"},
                                             {"page", core::format("%d", page)},
                                             {"perPage", core::format("%d", perPage)}}) {}
    // handlePage casts each response to PageResponse and uses the result unchecked, so a request
    // for a page has to build this type and no other.
    std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int status, const std::optional<core::Dictionary>& dictionary) override {
        return std::make_shared<PageResponse>(status, dictionary);
    }
};

class PagedDownloadTest : public EngineFixture {
protected:
    struct Run {
        std::vector<size_t> pages; // sessions per page callback
        int finished = 0;
        std::vector<std::shared_ptr<ZVNErrorResponse>> errors;
    };

    // Downloads with pages of `perPage`; the page callback stops after page `stopAfter`.
    std::shared_ptr<Run> download(int perPage, size_t stopAfter = 0) {
        // The callbacks run after this method has returned, so they share ownership of the record
        // with the caller instead of referring to a local.
        auto run = std::make_shared<Run>();
        ZVNetworkEngine::PagedDownload d;
        d.resultsPerPage = perPage;
        d.requestForPage = [perPage](int page) { return std::make_shared<PageRequest>(page, perPage); };
        d.handlePage = [run, stopAfter](std::shared_ptr<ZVNSuccessResponse> response) {
            auto page = std::dynamic_pointer_cast<PageResponse>(response);
            run->pages.push_back(page->sessions);
            // The page is already in the list here, so stopAfter 1 flags the first page. With 0,
            // the default, no page is flagged.
            if (stopAfter && run->pages.size() == stopAfter) page->cancelSync = true;
            return std::make_pair(page->sessions, page->cancelSync);
        };
        d.finished = [run] { ++run->finished; };
        d.error = [run](std::shared_ptr<ZVNErrorResponse> e) { run->errors.push_back(e); };
        engine->downloadPages(std::move(d));
        return run;
    }

    void serveSessions(size_t count) {
        std::vector<fakews::Json> sessions;
        for (size_t i = 0; i < count; ++i)
            sessions.push_back({{"id", 100 + i}});
        fake.setSyncSessions(kUserId, sessions);
        fake.setSyncNow(1767225600000);
    }

    // The page numbers asked for, from the `from`-th sync request on.
    std::vector<std::string> requestedPages(size_t from = 0) const {
        std::vector<std::string> pages;
        auto requests = fake.requestsTo("/runsessions/v2/sync");
        // Skipping the first `from` requests hides those of earlier downloads. A request without a
        // page shows up as "?", which matches no expected list.
        for (size_t i = from; i < requests.size(); ++i)
            pages.push_back(requests[i].json.value("page", "?"));
        return pages;
    }
};

// A page of fewer than 5 sessions ends the download. 5 sessions fill page 1 exactly, so page 2 is
// asked for and comes back empty; 12 come as 5, 5 and 2.
TEST_F(PagedDownloadTest, pagesFollowWhileTheyAreFull) {
    struct Case {
        size_t sessions;
        std::vector<size_t> pages;
        std::vector<std::string> requested;
    };
    for (const Case& c :
         {Case{3, {3}, {"1"}}, Case{5, {5, 0}, {"1", "2"}}, Case{12, {5, 5, 2}, {"1", "2", "3"}}}) {
        SCOPED_TRACE(c.sessions);
        loggedIn();
        serveSessions(c.sessions);
        // The cases run against one fake, which may still list the sync requests of the case
        // before, so only those after this count are compared.
        size_t before = fake.requestsTo("/runsessions/v2/sync").size();
        auto run = download(5);
        ASSERT_TRUE(waitFor([&] { return run->finished + run->errors.size() > 0; }));
        // Callbacks still queued get their turn, so a second call of finished would show in the
        // count.
        core::RunLoop::main().runPending();
        EXPECT_EQ(run->pages, c.pages);
        EXPECT_EQ(run->finished, 1);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(requestedPages(before), c.requested);
    }
}

TEST_F(PagedDownloadTest, thePageCallbackMayStopTheDownload) {
    loggedIn();
    serveSessions(12);
    // 12 sessions would make three pages; the stop after the full first one leaves a single
    // request, and finished is still called.
    auto run = download(5, 1);
    ASSERT_TRUE(waitFor([&] { return run->finished == 1; }));
    EXPECT_EQ(run->pages, (std::vector<size_t>{5}));
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1"}));
}

TEST_F(PagedDownloadTest, aFailingPageEndsTheDownloadWithOneError) {
    loggedIn();
    serveSessions(12);
    // The first page passes, the second fails.
    fake.addCall("POST", "/runsessions/v2/sync", true,
                 [](fakews::FakeWebService& s, const fakews::ReceivedRequest& r) {
                     if (r.json.value("page", "") == "2")
                         return fakews::Answer::json(503, fakews::Json::object());
                     // Taking the first 5 needs at least 5 sessions, which the 12 served above
                     // provide. Exactly 5 fill the page, so the download goes on to the failing
                     // page 2.
                     std::vector<fakews::Json> all = s.syncSessions(r.account);
                     return fakews::Answer::json(
                         200,
                         fakews::Json{{"page", 1},
                                      {"sessions", std::vector<fakews::Json>(all.begin(), all.begin() + 5)}});
                 });
    auto run = download(5);
    ASSERT_TRUE(waitFor([&] { return run->errors.size() == 1; }));
    core::RunLoop::main().runPending();
    EXPECT_EQ(run->pages, (std::vector<size_t>{5}));
    EXPECT_EQ(run->finished, 0);
    EXPECT_EQ(run->errors[0]->httpStatusCode(), 503);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(PagedDownloadTest, theNextPageIsCountedHereNotTakenFromTheAnswer) {
    loggedIn();
    // An answer that always claims page 1 (or no page at all) must not loop.
    fake.addCall("POST", "/runsessions/v2/sync", true,
                 [](fakews::FakeWebService&, const fakews::ReceivedRequest& r) {
                     int page = std::stoi(r.json.value("page", "0"));
                     fakews::Json sessions = fakews::Json::array();
                     // Pages 1 and 2 get two sessions each, with ids 10, 11 and 20, 21, which is
                     // full at two per page; page 3 stays empty and ends the download.
                     for (int i = 0; page < 3 && i < 2; ++i)
                         sessions.push_back({{"id", page * 10 + i}});
                     fakews::Json answer{{"sessions", sessions}};
                     // Counting on from this 1 would ask for page 2 again, and so on without end.
                     if (page == 2) answer["page"] = 1;
                     return fakews::Answer::json(200, answer);
                 });
    auto run = download(2);
    ASSERT_TRUE(waitFor([&] { return run->finished == 1; }));
    EXPECT_EQ(run->pages, (std::vector<size_t>{2, 2, 0}));
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2", "3"}));
}

} // namespace

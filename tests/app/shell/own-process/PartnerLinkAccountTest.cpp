// The partner link's answers belong to the account that asked: stored on it while it is still
// current, dropped (and logged) when the account changed while the answer was on its way.
// A process of its own (see LinkedAppFixture.h).
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"

#include "core/Log.h"
#include "core/NotificationCenter.h"

namespace {

enum class Request { Link, Unlink };
// When the account changes: not at all, between the partner's page and its answer coming
// back, or while the web service's answer is on its way.
enum class Change { None, BeforeTheCode, BeforeTheAnswer };

class PartnerLinkAccountTest : public LinkedAppTest {
protected:
    void SetUp() override {
        LinkedAppTest::SetUp();
        if (repeatSkipped()) return;
        auto& center = core::NotificationCenter::defaultCenter();
        for (const char* name :
             {MyFitnesPalConnectSuccessNotification, MyFitnesPalConnectFailedNotification,
              MyFitnesPalDisconnectSuccessNotification, MyFitnesPalDisconnectFailedNotification})
            observers.push_back(center.addObserver(
                name, nullptr, [this, name](const core::Notification&) { results.push_back(name); }));
    }

    static UserEntity current() { return FrameworkManager::sharedFrameworkManager()->currentUserEntity(); }

    // The account leaves as a logout hands over: the anonymous user becomes current. (The
    // engine's queue is busy with the held answer, so the logout is the shell's part of it.)
    void accountLeaves() {
        delegate->meModuleDidLogoutUser(*delegate->meModule(), delegate->meModule()->currentUser());
        ASSERT_TRUE(current().isAnonymousUser());
    }

    // The answers held by the service: true once the request is there.
    bool holdingOne() { return service->waitForHeldAnswers(1); }
    void releaseAndSettle() {
        service->releaseHeldAnswers();
        EXPECT_TRUE(testsupport::waitForWorkers("the held answer"));
        runFor(0.5);
    }

    std::vector<core::Observation> observers;
    std::vector<std::string> results;
};

TEST_F(PartnerLinkAccountTest, anAnswerIsStoredOnTheAskingAccountOrDroppedOnceAnotherIsCurrent) {
    launchLoggedIn();
    const UserEntity anna = current();
    ASSERT_EQ(anna.globalId(), static_cast<int64_t>(kAnnaId));
    const UserEntity anonymous = delegate->database()->anonymousUser();
    records->update([](fakews::RecordCallsState& s) { s.partnerAuthorizationCode = "diary-code"; });
    partner->setCode("diary-code");

    struct Case {
        const char* what;
        Request request;
        Change change;
        bool sent;          // the request reached the web service
        bool annaLinked;    // Anna's flag afterwards (she starts linked for an unlink)
        const char* result; // the result the screens hear, empty: none
        bool logged;        // a dropped answer is logged
    };
    const Case cases[] = {
        {"link", Request::Link, Change::None, true, true, MyFitnesPalConnectSuccessNotification, false},
        {"link, account gone before the partner's code", Request::Link, Change::BeforeTheCode, false, false,
         MyFitnesPalConnectFailedNotification, true},
        {"link, account gone before the service's answer", Request::Link, Change::BeforeTheAnswer, true,
         false, MyFitnesPalConnectFailedNotification, true},
        {"unlink", Request::Unlink, Change::None, true, false, MyFitnesPalDisconnectSuccessNotification,
         false},
        {"unlink, account gone before the service's answer", Request::Unlink, Change::BeforeTheAnswer, true,
         true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Anna is current again, linked before an unlink, not before a link; so is nobody else.
        FrameworkManager::sharedFrameworkManager()->setCurrentUserEntity(anna);
        UserEntity(anna).setIsConnectedToMyFitnessPal(c.request == Request::Unlink);
        UserEntity(anonymous).setIsConnectedToMyFitnessPal(false);
        ASSERT_TRUE(delegate->database()->save());
        runFor(0.5);
        results.clear();
        const char* call = c.request == Request::Link ? "/ext/mfp/connect" : "/ext/mfp/disconnect";
        const size_t before = service->requestsTo(call).size();
        core::LogCapture log;

        if (c.change == Change::BeforeTheAnswer) service->addFault(fakews::Fault::hold(call));
        if (c.request == Request::Link) {
            device::Application::shared().clearOpenedURLs();
            core::NotificationCenter::defaultCenter().post(MyFitnessPalRequestConnectNotification);
            auto pages = device::Application::shared().openedURLs();
            ASSERT_EQ(pages.size(), 1u);
            auto approved = partner->approve(pages.back());
            ASSERT_TRUE(approved);
            if (c.change == Change::BeforeTheCode) accountLeaves();
            EXPECT_TRUE(device::Application::shared().receiveURL(*approved));
        } else {
            core::NotificationCenter::defaultCenter().post(MyFitnessPalRequestDisconnectNotification);
        }
        if (c.change == Change::BeforeTheAnswer) {
            ASSERT_TRUE(holdingOne());
            accountLeaves();
            releaseAndSettle();
        } else {
            EXPECT_TRUE(testsupport::waitForWorkers("the partner link's answer"));
            runFor(0.5);
        }

        EXPECT_EQ(service->requestsTo(call).size() - before, c.sent ? 1u : 0u);
        EXPECT_EQ(anna.isConnectedToMyFitnessPal(), c.annaLinked);
        EXPECT_FALSE(anonymous.isConnectedToMyFitnessPal());
        EXPECT_EQ(results, std::string(c.result).empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.result});
        EXPECT_EQ(log.contains("came after the account changed"), c.logged);
    }
}

} // namespace

// The system account store stand-in: accounts from the configuration, credentials from the
// secret store, access requests and credential renewal against a loopback microblog.
#include "sdk/AccountStore.h"
#include "sdk/SocialRequest.h"

#include "fakes/social/FakeMicroblog.h"
#include "platform/core/TempDataRoot.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/SecretStore.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// What one access request reported, carried from the handler to the test thread so that a test can
// check it after the call.
struct Access {
    bool granted = false;
    std::optional<core::Error> error;
    bool onStoreQueue = false;
};

// Makes the asynchronous request synchronous: the handler fulfils the promise and get() blocks
// until it has. The handler refers to the promise in this stack frame, so it must run exactly
// once; if it never ran, get() would wait forever, as there is no time-out.
Access requestAccess(const std::shared_ptr<sdk::AccountStore>& store, const std::string& type) {
    std::promise<Access> promise;
    auto future = promise.get_future();
    store->requestAccessToAccountsWithType(
        type, {}, [&promise, store](bool granted, std::optional<core::Error> error) {
            // The queue has to be asked here, inside the handler: once get() returns, the code is
            // back on the test's own thread.
            promise.set_value({granted, std::move(error), store->queue()->isCurrent()});
        });
    return future.get();
}

// Waits in the same way as requestAccess(). Result and error come back as a pair, so a test can
// unpack them once and assign later renewals to the same variables with std::tie.
std::pair<sdk::AccountCredentialRenewResult, std::optional<core::Error>>
renew(const std::shared_ptr<sdk::AccountStore>& store, const std::shared_ptr<sdk::Account>& account) {
    std::promise<std::pair<sdk::AccountCredentialRenewResult, std::optional<core::Error>>> promise;
    auto future = promise.get_future();
    store->renewCredentialsForAccount(
        account, [&promise](sdk::AccountCredentialRenewResult result, std::optional<core::Error> error) {
            promise.set_value({result, std::move(error)});
        });
    return future.get();
}

class AccountStoreTest : public ::testing::Test {
protected:
    // Gives Twitter two usable entries and one without an identifier, Sina Weibo one entry and
    // Facebook none, so the tests have a type with accounts and a type without.
    void SetUp() override {
        core::Config::shared().setValues(
            {{"accounts",
              core::Dictionary{
                  {"twitter", core::Array{core::Dictionary{{"identifier", "tw-1"}, {"username", "ann"}},
                                          core::Dictionary{{"identifier", "tw-2"}, {"username", "bob"}},
                                          core::Dictionary{{"username", "no id"}}}},
                  {"sinaweibo", core::Array{core::Dictionary{{"identifier", "wb-1"}}}}}}});
    }
    // The shared configuration outlives a test, so a denied type or service address set by one
    // must not reach the next.
    void TearDown() override { core::Config::shared().setValues({}); }
    // As a member, it is constructed before SetUp() runs and destroyed after TearDown().
    TempDataRoot root;
};

} // namespace

TEST_F(AccountStoreTest, accountsComeFromTheConfigurationAndTheirCredentialsFromTheSecretStore) {
    auto store = sdk::AccountStore::create();
    const auto twitter = store->accountsWithAccountType(sdk::kAccountTypeTwitter);
    // Three entries are configured and one is dropped, which leaves two. This is an ASSERT because
    // the lines below index both.
    ASSERT_EQ(twitter.size(), 2u) << "an entry without identifier is no account";
    EXPECT_EQ(twitter[0]->identifier(), "tw-1");
    EXPECT_EQ(twitter[1]->username(), "bob");
    EXPECT_EQ(twitter[1]->accountType(), sdk::kAccountTypeTwitter);
    EXPECT_TRUE(store->accountsWithAccountType(sdk::kAccountTypeFacebook).empty());

    EXPECT_EQ(twitter[0]->credential().oauthToken, "");
    // The account object was fetched before these secrets were stored, yet must show them
    // afterwards: credential() has to read the store when called, not keep what was there at
    // loading.
    core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "token-1");
    core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "secret-1");
    EXPECT_EQ(twitter[0]->credential().oauthToken, "token-1");
    EXPECT_EQ(twitter[0]->credential().oauthTokenSecret, "secret-1");
    // Octal 0600: only the file's owner may read or write it.
    EXPECT_EQ(core::FileSystem::permissions(core::SecretStore::shared().path()), 0600u);
    // The configuration holds no credential.
    EXPECT_EQ(core::Json::serialize(core::Config::shared().value("accounts")).find("token"),
              std::string::npos);
}

// Both refusals leave granted false; the error tells them apart. A missing account brings one, a
// denial does not.
TEST_F(AccountStoreTest, accessIsGrantedDeniedOrThereIsNoAccount) {
    auto store = sdk::AccountStore::create();
    Access access = requestAccess(store, sdk::kAccountTypeTwitter);
    EXPECT_TRUE(access.granted);
    EXPECT_FALSE(access.error);
    EXPECT_TRUE(access.onStoreQueue);

    access = requestAccess(store, sdk::kAccountTypeFacebook);
    EXPECT_FALSE(access.granted);
    ASSERT_TRUE(access.error);
    EXPECT_EQ(access.error->code, sdk::AccountErrorAccountNotFound);

    // Sina Weibo has an account from SetUp(), so this refusal can only come from the denied list.
    // The store already exists, so it must notice the change.
    core::Config::shared().setValue("accounts.denied", core::Array{"sinaweibo"});
    access = requestAccess(store, sdk::kAccountTypeSinaWeibo);
    EXPECT_FALSE(access.granted);
    EXPECT_FALSE(access.error);
}

// One account goes through four renewals, with one condition changed before each later one. The
// order matters: the revocation and the stopped server are not undone.
TEST_F(AccountStoreTest, renewalAsksTheServiceWhetherTheCredentialStillWorks) {
    fakesocial::FakeMicroblog twitter(fakesocial::FakeMicroblog::Kind::Twitter);
    // The fake accepts the same token pair that is put in the secret store for tw-1 below, so the
    // renewal can succeed.
    twitter.addCredential("token-1", "secret-1");
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerKeyConfigKey, "ck-rizare");
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerSecretConfigKey, "cs-rizare-secret");
    core::SecretStore::shared().set(sdk::Account::tokenSecretKey("tw-1"), "token-1");
    core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey("tw-1"), "secret-1");
    auto store = sdk::AccountStore::create();
    auto account = store->accountsWithAccountType(sdk::kAccountTypeTwitter)[0];

    auto [result, error] = renew(store, account);
    EXPECT_EQ(result, sdk::AccountCredentialRenewResult::Failed) << "no service configured";
    EXPECT_TRUE(error);

    core::Config::shared().setValue(sdk::kTwitterAPIURLConfigKey, twitter.baseURL());
    std::tie(result, error) = renew(store, account);
    EXPECT_EQ(result, sdk::AccountCredentialRenewResult::Renewed);
    EXPECT_FALSE(error);
    // Exactly one check: the first renewal, made without a service address, never reached the
    // fake.
    EXPECT_EQ(twitter.credentialChecks(), 1u);

    // The service still answers but refuses the credential, which is Rejected; when it cannot be
    // reached at all, as after stop() below, the result is Failed.
    twitter.revokeCredentials();
    std::tie(result, error) = renew(store, account);
    EXPECT_EQ(result, sdk::AccountCredentialRenewResult::Rejected);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, sdk::AccountErrorCredentialsRejected);

    twitter.server().stop();
    std::tie(result, error) = renew(store, account);
    EXPECT_EQ(result, sdk::AccountCredentialRenewResult::Failed);
    EXPECT_TRUE(error);
}

// The library's frame: its error domain and option keys, the login and post defaults and the
// factories of logins and posts.
#include "SocialTestSupport.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/me-area/libs/social/ZVSFacebookPost.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"
#include "frameworks/me-area/libs/social/ZVSSinaWeiboLogin.h"
#include "frameworks/me-area/libs/social/ZVSSinaWeiboPost.h"
#include "frameworks/me-area/libs/social/ZVSTwitterLogin.h"
#include "frameworks/me-area/libs/social/ZVSTwitterPost.h"

#include "core/Log.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

namespace {

// Built afresh on each call, so a test can erase a key from its own copy, as the missing-suffix
// check does, and still compare against a complete set from another call.
core::Dictionary launchLoginOptions() {
    return {{ZVSLoginOptionFacebookAppIdKey, "123456789012345"},
            {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email", "user_birthday"}},
            {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceOnlyMe},
            {ZVSLoginOptionFacebookURLSchemeSuffixKey, "pro"}};
}

// These options use the post keys, whose strings differ from the login keys, and have no entry for
// a URL scheme suffix.
core::Dictionary launchPostOptions() {
    return {{ZVSPostOptionFacebookAppIdKey, "123456789012345"},
            {ZVSPostOptionFacebookPermissionsKey, core::Array{"publish_actions"}},
            {ZVSPostOptionFacebookAudienceKey, ZVSPostOptionFacebookAudienceFriends}};
}

// Setting login defaults also writes an app id and a URL scheme into the kit's static state. The
// fixture clears the kit after each test so that neither leaks into the next one.
class LibraryFrameTest : public social_test::SocialTest {
protected:
    void TearDown() override {
        // The kit is reset first, while whatever the base fixture set up is still in place; the
        // base teardown comes last.
        sdk::SocialNetworkKit::resetForTesting();
        SocialTest::TearDown();
    }
};

} // namespace

TEST_F(LibraryFrameTest, theErrorDomainAndOptionKeysHaveTheirFixedValues) {
    EXPECT_STREQ(ZVSErrorDomain, "com.zelvor.social");
    // The numbers matter as well as the names: the case table of the microblog logins writes 1 and
    // 2 as plain literals, so renumbering these breaks that test too.
    EXPECT_EQ(ZVSErrorCodeNoAccess, 1);
    EXPECT_EQ(ZVSErrorCodeNoAccount, 2);
    EXPECT_EQ(ZVSErrorCodeInvalidFacebookLoginOptions, 3);
    EXPECT_EQ(ZVSErrorCodeEmptyPost, 5);
    EXPECT_EQ(ZVSErrorCodeNotImplemented, -99);
    // Each pair holds the constant and the text it must contain, which is its own identifier. Two
    // constants that came to share one string through a copying slip would fail here.
    const std::pair<const char*, const char*> keys[] = {
        {ZVSLoginOptionFacebookAppIdKey, "ZVSLoginOptionFacebookAppIdKey"},
        {ZVSLoginOptionFacebookPermissionsKey, "ZVSLoginOptionFacebookPermissionsKey"},
        {ZVSLoginOptionFacebookAudienceKey, "ZVSLoginOptionFacebookAudienceKey"},
        {ZVSLoginOptionFacebookURLSchemeSuffixKey, "ZVSLoginOptionFacebookURLSchemeSuffixKey"},
        {ZVSLoginOptionFacebookAudienceOnlyMe, "ZVSLoginOptionFacebookAudienceOnlyMe"},
        {ZVSLoginOptionFacebookAudienceFriends, "ZVSLoginOptionFacebookAudienceFriends"},
        {ZVSLoginOptionFacebookAudienceEveryone, "ZVSLoginOptionFacebookAudienceEveryone"},
        {ZVSPostOptionFacebookAppIdKey, "ZVSPostOptionFacebookAppIdKey"},
        {ZVSPostOptionFacebookPermissionsKey, "ZVSPostOptionFacebookPermissionsKey"},
        {ZVSPostOptionFacebookAudienceKey, "ZVSPostOptionFacebookAudienceKey"},
        {ZVSPostOptionFacebookAudienceOnlyMe, "ZVSPostOptionFacebookAudienceOnlyMe"},
        {ZVSPostOptionFacebookAudienceFriends, "ZVSPostOptionFacebookAudienceFriends"},
        {ZVSPostOptionFacebookAudienceEveryone, "ZVSPostOptionFacebookAudienceEveryone"},
    };
    // The strings are compared by content; EXPECT_EQ on two const char pointers would compare
    // addresses instead.
    for (const auto& [value, name] : keys)
        EXPECT_STREQ(value, name);
}

TEST_F(LibraryFrameTest, loginDefaultsAreKeptForTheSocialNetworkOnlyAndStartItsKit) {
    // Defaults live for the whole process: start from others than the launch's.
    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(
        {{ZVSLoginOptionFacebookAppIdKey, "1"}, {ZVSLoginOptionFacebookURLSchemeSuffixKey, "x"}},
        ZVSSocialCommunityTypeFacebook);
    // A set for Twitter must be dropped altogether: it may neither appear under Twitter nor land
    // in the Facebook slot, and the next two checks cover one case each.
    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(launchLoginOptions(),
                                                          ZVSSocialCommunityTypeTwitter);
    EXPECT_FALSE(ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter));
    // This check means something only because the slot was first filled with app id "1" and suffix
    // "x"; launch options left over from another test would make it fail for the wrong reason.
    EXPECT_NE(ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook),
              launchLoginOptions());

    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(launchLoginOptions(),
                                                          ZVSSocialCommunityTypeFacebook);
    EXPECT_EQ(ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook),
              launchLoginOptions());
    // No login has been made yet, so the setter alone has configured the kit. The app id passes
    // through unchanged, and the scheme is "fb", the app id and the suffix joined: "fb" +
    // "123456789012345" + "pro".
    EXPECT_EQ(sdk::SocialNetworkKit::defaultAppID(), "123456789012345");
    EXPECT_EQ(sdk::SocialNetworkKit::urlScheme(), "fb123456789012345pro");

    // The capture has to exist before the setter below runs, because the complaint is logged
    // during that call.
    core::LogCapture log;
    core::Dictionary withoutSuffix = launchLoginOptions();
    withoutSuffix.erase(ZVSLoginOptionFacebookURLSchemeSuffixKey);
    // The app id is still there, so the missing suffix alone is enough to bring the message. The
    // setter returns nothing that is checked here; the log is where the problem shows.
    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(withoutSuffix, ZVSSocialCommunityTypeFacebook);
    EXPECT_TRUE(
        log.contains("Facebook login options must include app id and url suffix. Didn't you get the memo?"));
}

TEST_F(LibraryFrameTest, loginsAreMadePerCommunityWithTheDefaultsOrTheGivenOptions) {
    // Valid types run from 0 to 2, so 3 and -1 are the nearest numbers outside the range. The
    // factory answers null instead of falling back to some community, so a caller passing a raw
    // number must check the result.
    EXPECT_EQ(ZVSLogin::loginToSocialCommunityWithType(3), nullptr);
    EXPECT_EQ(ZVSLogin::loginToSocialCommunityWithType(-1), nullptr);
    // The cast yields null for any other class, so this checks which concrete login was made and
    // not merely that there is one.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVSTwitterLogin>(ZVSLogin::loginToSocialCommunityWithType(1)));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVSSinaWeiboLogin>(ZVSLogin::loginToSocialCommunityWithType(2)));
    EXPECT_EQ(ZVSLogin::loginToSocialCommunityWithType(1)->socialCommunityName(), "Twitter");
    EXPECT_EQ(ZVSLogin::loginToSocialCommunityWithType(2)->socialCommunityName(), "Weibo");
    EXPECT_TRUE(ZVSLogin::loginToSocialCommunityWithType(1)->displayUserWarnings());

    // Set again here so that the test doesn't depend on what an earlier one left in the
    // process-wide defaults. It must come before the login is made without options, which takes
    // its values from them.
    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(launchLoginOptions(),
                                                          ZVSSocialCommunityTypeFacebook);
    auto byDefault = std::dynamic_pointer_cast<ZVSFacebookLogin>(ZVSLogin::loginToSocialCommunityWithType(0));
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->socialCommunityName(), "Facebook");
    EXPECT_EQ(byDefault->appID(), "123456789012345");
    EXPECT_EQ(byDefault->permissions(), (std::vector<std::string>{"email", "user_birthday"}));
    EXPECT_EQ(byDefault->audience(), ZVSLoginOptionFacebookAudienceOnlyMe);
    // The login carries an account before anyone has logged in, already marked with its community.
    ASSERT_TRUE(byDefault->account());
    EXPECT_EQ(byDefault->account()->communityType(), ZVSSocialCommunityTypeFacebook);

    auto given = std::dynamic_pointer_cast<ZVSFacebookLogin>(ZVSLogin::loginToSocialCommunityWithTypeOptions(
        0, core::Dictionary{{ZVSLoginOptionFacebookAppIdKey, "999"},
                            {ZVSLoginOptionFacebookPermissionsKey, core::Array{"publish_actions"}}}));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->appID(), "999");
    EXPECT_EQ(given->permissions(), std::vector<std::string>{"publish_actions"});
    // Given options replace the defaults as a whole and are not merged with them: the defaults
    // still hold the only-me audience, yet this login has none because its own dictionary names
    // none.
    EXPECT_FALSE(given->audience());
}

TEST_F(LibraryFrameTest, postsAreMadePerCommunityAndCopiedWhole) {
    // Puts an unrelated dictionary in the Facebook slot first, so that the inequality below can't
    // be upset by launch options stored earlier in the process.
    ZVSPost::setDefaultOptionsForSocialCommunityWithType({{"other", 1}}, ZVSSocialCommunityTypeFacebook);
    ZVSPost::setDefaultOptionsForSocialCommunityWithType(launchPostOptions(), ZVSSocialCommunityTypeTwitter);
    EXPECT_NE(ZVSPost::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook),
              launchPostOptions());
    ZVSPost::setDefaultOptionsForSocialCommunityWithType(launchPostOptions(), ZVSSocialCommunityTypeFacebook);
    EXPECT_EQ(ZVSPost::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook),
              launchPostOptions());
    EXPECT_FALSE(ZVSPost::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeTwitter));

    EXPECT_EQ(ZVSPost::postForSocialCommunityWithType(3), nullptr);
    auto facebook = ZVSPost::postForSocialCommunityWithType(0);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZVSFacebookPost>(facebook));
    // A post takes the stored defaults when it is made. The Twitter and Weibo posts below have no
    // options at all, since defaults are kept for Facebook alone.
    EXPECT_EQ(facebook->optionsDictionary(), launchPostOptions());
    auto twitter = ZVSPost::postForSocialCommunityWithType(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZVSTwitterPost>(twitter));
    EXPECT_FALSE(twitter->optionsDictionary());
    auto weibo = ZVSPost::postForSocialCommunityWithType(2);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZVSSinaWeiboPost>(weibo));
    EXPECT_FALSE(weibo->optionsDictionary());
    EXPECT_TRUE(twitter->urlStrings().empty());
    EXPECT_TRUE(twitter->images().empty());

    // Each property gets a recognisable value before copying, so that a copy which forgets one of
    // them fails at that property's check.
    twitter->setMessage("35 sit-ups");
    twitter->addURL("https://example.com/a");
    twitter->addImage(ui::Image::fromColor(ui::Color::redColor()));
    // A null image is ignored, not stored: two calls to addImage leave one image, which the size
    // check on the copy confirms.
    twitter->addImage(nullptr);
    twitter->setRequestParameters(core::Dictionary{{"status", "x"}});
    twitter->setServerURLString("https://example.com/post");
    twitter->setUserData(42);
    twitter->setViewControllerForPresentation(root);
    // The copy is made through the base type but must keep the concrete class, hence the cast that
    // follows.
    auto copy = twitter->copy();
    ASSERT_TRUE(std::dynamic_pointer_cast<ZVSTwitterPost>(copy));
    EXPECT_EQ(copy->message(), "35 sit-ups");
    EXPECT_EQ(copy->urlStrings(), std::vector<std::string>{"https://example.com/a"});
    EXPECT_EQ(copy->images().size(), 1u);
    EXPECT_EQ(copy->requestParameters(), (core::Dictionary{{"status", "x"}}));
    EXPECT_EQ(copy->serverURLString(), "https://example.com/post");
    EXPECT_EQ(copy->userData(), core::Value(42));
    EXPECT_EQ(copy->viewControllerForPresentation(), root);
    // Independence is tested in both directions. Adding to the copy must leave the original with
    // one URL, and emptying the original's images must leave the copy with its one.
    copy->addURL("https://example.com/b");
    EXPECT_EQ(twitter->urlStrings().size(), 1u) << "the copy has lists of its own";
    twitter->removeAllImages();
    EXPECT_EQ(copy->images().size(), 1u);
}

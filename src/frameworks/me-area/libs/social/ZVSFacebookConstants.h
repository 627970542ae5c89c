#pragma once
#include <string>

// The social network's addresses and the keys of its requests and dialogs. The graph API and
// the mobile web pages live on hosts of the configuration ("facebook.graphURL",
// "facebook.dialogURL"); without them the addresses are empty.
std::string ZVSFacebookGraphFriendsUrl();
std::string ZVSFacebookDialogInviteUrl();

inline constexpr char ZVSFacebookDefaultRedirectUrl[] = "fbconnect://success";
inline constexpr char ZVSFacebookAccessTokenKey[] = "access_token";
inline constexpr char ZVSFacebookFieldsKey[] = "fields";
inline constexpr char ZVSFacebookMessageKey[] = "message";
inline constexpr char ZVSFacebookTitleKey[] = "title";
inline constexpr char ZVSFacebookAppIdKey[] = "app_id";
inline constexpr char ZVSFacebookRecipientsKey[] = "to";
inline constexpr char ZVSFacebookRedirectURLKey[] = "redirect_uri";

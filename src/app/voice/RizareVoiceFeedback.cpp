/*
 * Builds phrases from clip names and numbers and posts them as text notifications. Every phrase
 * passes through say, the one place where the enabled switch is checked, so the other methods need
 * no check of their own. The switch, the language, the message tables and the random generator
 * share one state object.
 */
#include "RizareVoiceFeedback.h"

#include "core/NotificationCenter.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

struct State {
    bool enabled = true;
    int language = 0;
    // The display texts of the spoken messages, by clip name.
    const std::map<std::string, std::string> motivations{
        {"motivation0", "We get your body in shape!"},
        {"motivation1", "Tough times don\u2019t last. Tough people do."},
        {"motivation2", "That which does not kill me makes me stronger"},
        {"motivation3", "The greatest oak was once a little nut who held its ground"},
        {"motivation4", "Quitters never win and winners never quit"},
        {"motivation5", "Pain is temporary, pride is forever."},
    };
    const std::map<std::string, std::string> pushes{
        {"push0", "You can do it!"},
        {"push1", "come on"},
        {"push2", "You'll make it!"},
        {"push3", "We're almost there!"},
        {"push4", "Scrape the barrell!"},
        {"push5", "Crush your record!"},
        {"push6", "Don\u00b4t you dare to give up"},
        {"push7", "Smash your record!"},
        {"push8", "You can do it!"},
        {"push9", "Push your limit!"},
    };
    std::mt19937 random{std::random_device{}()};
};

// Built on first use, so it does not depend on the order in which static objects are initialized.
State& state() {
    static State s;
    return s;
}

// The unit word after a count: singular up to one, plural above.
const char* unitWord(int n) {
    return n <= 1 ? "vorAr" : "sitUps";
}

// Speaks the clip name but returns the table's text: a draw of 23 with count 10 says "push3" and
// returns "We're almost there!". The table must hold every key from prefix0 to count - 1, or at()
// throws.
std::string sayRandom(const char* prefix, unsigned count, const std::map<std::string, std::string>& table) {
    uint32_t draw = static_cast<uint32_t>(state().random());
    std::string key = prefix + std::to_string(draw % count);
    RizareVoiceFeedback::say(key);
    return table.at(key);
}

} // namespace

// The class has no instances, so the address of a static serves as a sender that is the same on
// each call.
const void* RizareVoiceFeedback::classObject() {
    static const char tag = 0;
    return &tag;
}

void RizareVoiceFeedback::setEnabled(bool enabled) {
    state().enabled = enabled;
}

void RizareVoiceFeedback::setLanguage(int language) {
    state().language = language;
}

void RizareVoiceFeedback::say(const std::string& text) {
    if (!state().enabled) return;
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObject, classObject(),
                                                   {{core::kUserObjectKey, core::Value(text)}});
}

void RizareVoiceFeedback::sayNumber(int n) {
    say("#" + std::to_string(n));
}

// For 5, languages 1 and 2 give "toGo1 5 sitUps", the others "5 sitUps toGo0".
void RizareVoiceFeedback::sayRizaresToGo(int n) {
    // The German and Spanish clip sets put their to-go word before the number.
    int language = state().language;
    if (language == 1 || language == 2)
        say("toGo1 " + std::to_string(n) + " " + unitWord(n));
    else
        say(std::to_string(n) + " " + unitWord(n) + " toGo0");
}

void RizareVoiceFeedback::sayRizaresToBeatYourRecord(int n) {
    say(std::to_string(n) + " " + unitWord(n) + " toBeatRecord");
}

void RizareVoiceFeedback::sayCongratsYouveSetANewRecord() {
    say("record");
}
void RizareVoiceFeedback::sayRestNow() {
    say("rest");
}
void RizareVoiceFeedback::sayGetReady() {
    say("getReady");
}
void RizareVoiceFeedback::sayGo() {
    say("go");
}

std::string RizareVoiceFeedback::sayRandomMotivation() {
    return sayRandom("motivation", 6, state().motivations);
}

// The count must follow the table: a new push message is not drawn until this 10 is raised.
std::string RizareVoiceFeedback::sayRandomPushMessage() {
    return sayRandom("push", 10, state().pushes);
}

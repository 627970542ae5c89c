/*
 * Builds a fixed set of badges and records, turns them into the JSON of a sync answer and draws
 * the JPEG pictures that this JSON points to. The catalogue functions give plain structs;
 * answerSync converts them and hands them to the recorder, while servePictures stores the image
 * files on the fake server. A test that shows pictures needs both calls. The two sides meet only
 * in the path made of the badge id and a state name, which imageBase and servePictures spell
 * separately and must keep equal. Drawn pictures are kept in one static map shared by all fixtures
 * of the process.
 */
#pragma once
// Badges and records as the web service sends them for a sit-ups user, with their pictures
// drawn here and served by the loopback fake: the own category with stacks, a milestone
// series and single badges in every state, and the family's other categories (one with an
// awarded badge, two the user has not started). Header only: the Me screens' tests and the
// shell's tests both use it.
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace badges {

using fakews::Json;

// An aggregate filled with designated initialisers, which must follow the order of declaration:
// moving a field here breaks the lists in sitUpCatalogue. A field left out there keeps its
// default, so a badge without a category belongs to "situps" and one without a state is "visible".
struct Badge {
    int64_t id = 0;
    std::string category = "situps";
    std::string groupType{}; // "", "stack" or "milestone"
    std::string groupName{};
    int sortOrder = 0;
    // The place within the group, counted from 1; single badges leave it at 0.
    int groupPriority = 0;
    std::string title{};
    std::string fulfilledDescription{};
    std::string openDescription{};
    std::string state = "visible"; // awarded, visible, secret, hidden
    ui::Color colour = ui::Color::rgb255(224, 168, 0);
    std::string number{};  // big on the picture
    std::string caption{}; // small under it
    // Milliseconds since 1970. Zero stands for not awarded, and badgeJson then leaves the award
    // time out.
    int64_t awardedAt = 0;
    // Derived from the state rather than stored, so the two cannot disagree in the JSON.
    bool fulfilled() const { return state == "awarded"; }
};

// The value is text, because recordJson passes it on unchanged; it need not be a number.
struct Record {
    int64_t id = 0;
    std::string type = "repetitions";
    std::string value{};
};

// In milliseconds: 1354000000 seconds after 1970 is 07:06:40 UTC on that day.
inline constexpr int64_t kAwardedAt = 1354000000000; // 27 Nov 2012

// Returns 20 badges in a fixed order. The ids are grouped in blocks (1001 for repetitions, 1101
// for workouts, 1201 for levels, 1301 for single badges, 2001 and up for other categories), and
// tests refer to some of them by number, so a badge should keep its id.
inline std::vector<Badge> sitUpCatalogue() {
    const ui::Color gold = ui::Color::rgb255(224, 168, 0);
    const ui::Color blue = ui::Color::rgb255(61, 124, 201);
    const ui::Color green = ui::Color::rgb255(78, 154, 44);
    const ui::Color red = ui::Color::rgb255(201, 68, 61);
    const ui::Color violet = ui::Color::rgb255(128, 84, 178);
    // Works on its own copy and returns it, so the badge passed in keeps its state.
    auto awarded = [](Badge b) {
        b.state = "awarded";
        // One hour per id makes the award times differ and follow the ids: badge 1002 is awarded
        // 3600000 ms after badge 1001.
        b.awardedAt = kAwardedAt + b.id * 3600000;
        return b;
    };
    std::vector<Badge> all;
    // Repetitions: a stack of four levels, two earned.
    const char* reps[] = {"100", "500", "1000", "5000"};
    for (int i = 0; i < 4; ++i) {
        Badge b{.id = 1001 + i,
                .groupType = "stack",
                .groupName = "situps_repetitions",
                .sortOrder = 1,
                .groupPriority = i + 1,
                .title = std::string(reps[i]) + " Sit-Ups",
                .fulfilledDescription = std::string("You did ") + reps[i] + " sit-ups in all. Keep going!",
                .openDescription = std::string("Do ") + reps[i] + " sit-ups in all to earn this badge.",
                .colour = gold,
                .number = reps[i],
                .caption = "SIT-UPS"};
        // Ids 1001 and 1002 are awarded; 1003 and 1004 keep the default state, visible.
        all.push_back(i < 2 ? awarded(b) : b);
    }
    // Workouts: a milestone series, all three earned.
    const char* workouts[] = {"1", "10", "50"};
    for (int i = 0; i < 3; ++i) {
        // The first title and the plural are special cases: 1 gives "First Workout" and "1
        // workout", 10 gives "10 Workouts" and "10 workouts".
        Badge b{.id = 1101 + i,
                .groupType = "milestone",
                .groupName = "situps_workouts",
                .sortOrder = 2,
                .groupPriority = i + 1,
                .title = i == 0 ? std::string("First Workout") : std::string(workouts[i]) + " Workouts",
                .fulfilledDescription =
                    std::string("You finished ") + workouts[i] + " workout" + (i == 0 ? "" : "s") + ".",
                .openDescription = std::string("Finish ") + workouts[i] + " workouts.",
                .colour = blue,
                .number = workouts[i],
                .caption = "WORKOUTS"};
        all.push_back(awarded(b));
    }
    // Plan levels: five levels, four earned.
    for (int i = 0; i < 5; ++i) {
        Badge b{.id = 1201 + i,
                .groupType = "stack",
                .groupName = "situps_levels",
                .sortOrder = 3,
                .groupPriority = i + 1,
                .title = "Level " + std::to_string(i + 1),
                .fulfilledDescription = "You completed level " + std::to_string(i + 1) + " of the plan.",
                .openDescription = "Complete level " + std::to_string(i + 1) + " of the plan.",
                .colour = green,
                .number = std::to_string(i + 1),
                .caption = "LEVEL"};
        // Levels 1 to 4 (ids 1201 to 1204) are awarded and level 5 stays visible, so this stack is
        // one step short of complete.
        all.push_back(i < 4 ? awarded(b) : b);
    }
    // Single badges: earned, secret and hidden.
    all.push_back(awarded(Badge{.id = 1301,
                                .sortOrder = 4,
                                .title = "Early Bird",
                                .fulfilledDescription = "You trained before 7 in the morning.",
                                .openDescription = "Train before 7 in the morning.",
                                .colour = red,
                                .number = "6:30",
                                .caption = "EARLY BIRD"}));
    // The open description gives no hint of the real condition, which stands in the fulfilled one.
    all.push_back(Badge{.id = 1302,
                        .sortOrder = 5,
                        .title = "Night Owl",
                        .fulfilledDescription = "You trained after 10 at night.",
                        .openDescription = "A secret badge: who knows when you will earn it?",
                        .state = "secret",
                        .colour = violet,
                        .number = "23:00",
                        .caption = "NIGHT OWL"});
    // Unlike the secret badge, the hidden one carries its true condition in the open description,
    // so a test can tell if that text leaks onto a screen.
    all.push_back(Badge{.id = 1303,
                        .sortOrder = 6,
                        .title = "Marathon",
                        .fulfilledDescription = "You did 300 sit-ups in one workout.",
                        .openDescription = "Do 300 sit-ups in one workout.",
                        .state = "hidden",
                        .colour = red,
                        .number = "300",
                        .caption = "MARATHON"});
    // The family's other categories.
    all.push_back(awarded(Badge{.id = 2001,
                                .category = "rizares",
                                .groupType = "stack",
                                .groupName = "rizares_repetitions",
                                .sortOrder = 1,
                                .groupPriority = 1,
                                .title = "100 Push-Ups",
                                .fulfilledDescription = "You did 100 push-ups in all.",
                                .openDescription = "Do 100 push-ups in all.",
                                .colour = blue,
                                .number = "100",
                                .caption = "PUSH-UPS"}));
    // The same group name as 2001 with priority 2 makes this the second level of that stack; with
    // no state given it stays visible.
    all.push_back(Badge{.id = 2002,
                        .category = "rizares",
                        .groupType = "stack",
                        .groupName = "rizares_repetitions",
                        .sortOrder = 1,
                        .groupPriority = 2,
                        .title = "500 Push-Ups",
                        .fulfilledDescription = "You did 500 push-ups in all.",
                        .openDescription = "Do 500 push-ups in all.",
                        .colour = blue,
                        .number = "500",
                        .caption = "PUSH-UPS"});
    // No group type, so badgeJson sends it without group fields, as a single badge beside the
    // stack of the same category.
    all.push_back(Badge{.id = 2101,
                        .category = "rizares",
                        .sortOrder = 2,
                        .title = "Strong Arms",
                        .fulfilledDescription = "You did 50 push-ups in one set.",
                        .openDescription = "Do 50 push-ups in one set.",
                        .colour = red,
                        .number = "50",
                        .caption = "ONE SET"});
    all.push_back(Badge{.id = 3001,
                        .category = "squats",
                        .groupType = "stack",
                        .groupName = "squats_repetitions",
                        .sortOrder = 1,
                        .groupPriority = 1,
                        .title = "100 Squats",
                        .fulfilledDescription = "You did 100 squats in all.",
                        .openDescription = "Do 100 squats in all.",
                        .colour = green,
                        .number = "100",
                        .caption = "SQUATS"});
    // The one badge of its category, and secret, so that category has nothing awarded and nothing
    // openly visible.
    all.push_back(Badge{.id = 4001,
                        .category = "pullups",
                        .sortOrder = 1,
                        .title = "First Pull-Up",
                        .fulfilledDescription = "You did your first pull-up.",
                        .openDescription = "Do your first pull-up.",
                        .state = "secret",
                        .colour = violet,
                        .number = "1",
                        .caption = "PULL-UPS"});
    return all;
}

inline std::vector<Record> sitUpRecords() {
    // The list is sorted neither by id nor by value, so code that needs an order has to make it.
    // The last value is a single space: a record that exists but has no number to show.
    return {{20030001, "repetitions", "87"}, {20010001, "repetitions", "42"}, {20020001, "repetitions", " "}};
}

// A picture as the service's image server sends one: a medal filling the square (the badge
// view cuts it to its outline), in the badge's colour when earned or visible, grey and with a
// question mark while secret.
inline std::string drawPictureJPEG(const Badge& badge, const std::string& state, int pixels) {
    ui::ImageContext image(ui::Size{double(pixels), double(pixels)}, true, 1.0);
    ui::GraphicsContext& g = image.context();
    // The measures below are written for a square of 192 pixels and scaled by s: 384 pixels give a
    // factor of 2, 424 about 2.21.
    const double s = pixels / 192.0;
    ui::Color base = badge.colour;
    // A visible badge is muted by squeezing each channel into the range 0.3 to 0.75: the red of
    // gold, 224/255 or about 0.88, becomes about 0.70.
    if (state == "visible")
        base = ui::Color(base.red() * 0.45 + 0.3, base.green() * 0.45 + 0.3, base.blue() * 0.45 + 0.3, 1);
    // The badge's own colour is dropped here, so the picture gives nothing away.
    if (state == "secret" || state == "hidden") base = ui::Color::rgb255(88, 90, 98);
    // Moves each channel the fraction f of its way to white: 0.2 with f = 0.45 becomes 0.2 + 0.8 *
    // 0.45 = 0.56. The result stays within 0 to 1 for any f in that range.
    auto lighter = [](const ui::Color& c, double f) {
        return ui::Color(c.red() + (1 - c.red()) * f, c.green() + (1 - c.green()) * f,
                         c.blue() + (1 - c.blue()) * f, 1);
    };
    g.save();
    g.beginPath();
    g.addRect(ui::Rect{{0, 0}, {double(pixels), double(pixels)}});
    // The clip holds for the gradient alone; the restore below lifts it before the ring and the
    // text are drawn.
    g.clip();
    // From top to bottom: a lightened tone, the plain colour at 55 percent of the height, then 70
    // percent of its brightness at the lower edge.
    g.drawLinearGradient(ui::Gradient{{lighter(base, 0.45), base,
                                       ui::Color(base.red() * 0.7, base.green() * 0.7, base.blue() * 0.7, 1)},
                                      {0, 0.55, 1}},
                         ui::Point{0, 0}, ui::Point{0, double(pixels)});
    g.restore();
    g.setStrokeColor(ui::Color(1, 1, 1, 0.75));
    g.setLineWidth(5 * s);
    // Centred, since 26 + 140 + 26 = 192. The disc below is centred the same way (33 + 126 + 33)
    // and lies inside the ring.
    g.strokeEllipse(ui::Rect{{26 * s, 26 * s}, {140 * s, 140 * s}});
    g.setFillColor(ui::Color(1, 1, 1, 0.18));
    g.fillEllipse(ui::Rect{{33 * s, 33 * s}, {126 * s, 126 * s}});
    g.setFillColor(ui::Color(1, 1, 1, 1));
    const bool secret = state == "secret" || state == "hidden";
    std::string big = secret ? "?" : badge.number;
    // Texts of more than three characters get the smaller font to fit the width: "500" is drawn at
    // 56, "5000" and "23:00" at 40.
    double size = (big.size() > 3 ? 40 : 56) * s;
    g.drawText(big, ui::Rect{{30 * s, 62 * s}, {132 * s, 64 * s}}, ui::Font::boldSystemFont(size),
               ui::LineBreakMode::Clip, ui::TextAlignment::Center, 1);
    // The caption names the badge, so it is left out whenever the question mark is shown.
    if (!secret)
        g.drawText(badge.caption, ui::Rect{{36 * s, 122 * s}, {120 * s, 20 * s}},
                   ui::Font::boldSystemFont(13 * s), ui::LineBreakMode::Clip, ui::TextAlignment::Center, 1);
    auto bytes = image.image()->jpegData(0.9);
    return std::string(bytes.begin(), bytes.end());
}

// The same picture drawn once per test process: every fixture serves the whole catalogue,
// and drawing and compressing it again for each test was most of these suites' time.
inline const std::string& pictureJPEG(const Badge& badge, const std::string& state, int pixels) {
    // One map for the whole process, filled on first use. Adding to a std::map does not move its
    // entries, so the references returned earlier stay valid.
    static std::map<std::string, std::string> drawn;
    const ui::Color& c = badge.colour;
    // The key holds each input that drawPictureJPEG reads. If the drawing comes to depend on
    // another field, that field must join the key, or two different badges would share one
    // picture. The id is left out because it does not affect the drawing.
    std::string key = state + '|' + std::to_string(pixels) + '|' + badge.number + '|' + badge.caption + '|' +
                      std::to_string(c.red()) + ',' + std::to_string(c.green()) + ',' + std::to_string(c.blue());
    auto found = drawn.find(key);
    if (found == drawn.end()) found = drawn.emplace(key, drawPictureJPEG(badge, state, pixels)).first;
    return found->second;
}

inline std::string imageBase(fakews::FakeWebService& fake, const Badge& badge, const std::string& state) {
    return fake.fileURL("/badges/" + std::to_string(badge.id) + "/" + state);
}

// One resource of the sync answer. "content" describes the badge itself, "state" how far this user
// has come with it.
inline Json badgeJson(fakews::FakeWebService& fake, const Badge& badge, int64_t timestamp, uint64_t userId) {
    Json urls;
    // All four addresses are sent whatever the current state, so the client picks the picture that
    // fits.
    for (const char* state : {"awarded", "visible", "secret", "hidden"})
        urls[state] = imageBase(fake, badge, state);
    Json content{{"categoryName", badge.category},
                 {"contentName", "badge_" + std::to_string(badge.id)},
                 {"sortOrder", badge.sortOrder},
                 {"groupPriority", badge.groupPriority},
                 {"translations",
                  {{"title", badge.title},
                   {"fulfilledDescription", badge.fulfilledDescription},
                   {"nonFulfilledDescription", badge.openDescription}}},
                 {"stateAssetBaseUrls", urls}};
    // A single badge has no group keys at all, rather than empty ones.
    if (!badge.groupType.empty()) {
        content["groupType"] = badge.groupType;
        content["groupName"] = badge.groupName;
    }
    // Unfinished badges all report the same progress of 0.3; a test cannot tell them apart by it.
    Json state{{"currentState", badge.state},
               {"fulfilled", badge.fulfilled()},
               {"fulfilledPercentage", badge.fulfilled() ? 1.0 : 0.3}};
    // The key is missing for a badge that was not awarded, so the client must cope without it.
    if (badge.awardedAt) state["stateReached"] = Json{{"awarded", badge.awardedAt}};
    return Json{{"entityType", "user"},
                {"entityId", userId},
                {"resourceType", "badge"},
                {"resourceId", badge.id},
                {"resourceTimestamp", timestamp},
                {"content", content},
                {"state", state}};
}

// A record is sent as awarded and fulfilled, with its one type and value wrapped in an array.
// There is no "content" part as there is for a badge.
inline Json recordJson(const Record& record, int64_t timestamp, uint64_t userId) {
    return Json{{"entityType", "user"},
                {"entityId", userId},
                {"resourceType", "record"},
                {"resourceId", record.id},
                {"resourceTimestamp", timestamp},
                {"state",
                 {{"currentState", "awarded"},
                  {"fulfilled", true},
                  {"values", Json::array({Json{{"type", record.type}, {"value", record.value}}})}}}};
}

// Serves every picture of the badges (phone and tablet, each state) from the fake.
inline void servePictures(fakews::FakeWebService& fake, const std::vector<Badge>& all) {
    // For the full catalogue this stores 20 badges * 4 states * 2 sizes = 160 files. The later
    // fixtures of a process take them from the map instead of drawing again.
    for (const Badge& badge : all)
        for (const char* state : {"awarded", "visible", "secret", "hidden"}) {
            std::string path = "/badges/" + std::to_string(badge.id) + "/" + state;
            // Double-resolution files: 384 pixels are 192 points on the phone, 424 are 212 on the
            // tablet.
            fake.putFile(path + "_iphone@2x.jpg", pictureJPEG(badge, state, 384), "image/jpeg");
            fake.putFile(path + "_ipad@2x.jpg", pictureJPEG(badge, state, 424), "image/jpeg");
        }
}

// Makes the fake's gamification sync answer with these badges and records.
inline void answerSync(fakews::FakeWebService& fake, fakews::RecordCalls& records,
                       const std::vector<Badge>& all, const std::vector<Record>& recordList, uint64_t userId,
                       int64_t now = 1355000100000) {
    // Items are stamped one second before the service's time, so with the default now they carry
    // 1355000099000 and lie in its past.
    std::vector<Json> badgeItems, recordItems;
    for (const Badge& badge : all)
        badgeItems.push_back(badgeJson(fake, badge, now - 1000, userId));
    for (const Record& record : recordList)
        recordItems.push_back(recordJson(record, now - 1000, userId));
    records.update([&](fakews::RecordCallsState& s) {
        // The time and both lists are set together in one update. The lists are assigned, not
        // appended, so a second call replaces the first answer.
        s.now = now;
        s.badges = badgeItems;
        s.records = recordItems;
    });
}

} // namespace badges

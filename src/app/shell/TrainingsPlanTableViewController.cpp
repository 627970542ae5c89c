/*
 * Shows the user's training plan, a section for each level and a row for each day, and lets the
 * user pick the day to go on with. viewDidLoad styles the views it was given beforehand;
 * viewWillAppear then loads _user and _trainingsPlans, from which the data source methods answer.
 * Levels and days count from 1, sections and rows from 0, so the row index equals the number of
 * days completed before it. chooseDay moves a ribbon from the old day to the new one, stores the
 * choice and reloads the table.
 */
#include "app/shell/TrainingsPlanTableViewController.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/database/TrainingsSetEntity.h"
#include "app/framework/FrameworkManager.h"
#include "app/shell/NotSavedAlert.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/TrainingsPlanCell.h"
#include "app/shell/TrainingsPlanSectionHeaderView.h"
#include "common/DateUtils.h"
#include "common/ZVLocalization.h"
#include "core/DateFormat.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/MainThreadCheck.h"
#include "ui/Reflection.h"

#include <algorithm>
#include <map>

UI_DEFINE_CLASS(TrainingsPlanTableViewController, "TrainingsPlanTableViewController")

void TrainingsPlanTableViewController::registerMembers(
    ui::ClassBuilder<TrainingsPlanTableViewController>& c) {
    c.property("titleLabel", &TrainingsPlanTableViewController::titleLabel,
               &TrainingsPlanTableViewController::setTitleLabel)
        .property("tableHeaderView", &TrainingsPlanTableViewController::tableHeaderView,
                  &TrainingsPlanTableViewController::setTableHeaderView)
        .property("tableView", &TrainingsPlanTableViewController::tableView,
                  &TrainingsPlanTableViewController::setTableView);
}

namespace {

constexpr char kCellIdentifier[] = "TrainingsPlanCell";

const ui::Color& normalTextColor() {
    static const ui::Color color = ui::Color::rgb255(80, 80, 80);
    return color;
}

const ui::Color& doneDayTextColor() {
    static const ui::Color color = ui::Color::rgb255(120, 120, 120);
    return color;
}

// Day and month in the current locale's order ("12/24", "24.12."). One formatter per locale,
// so that a change of the locale during the run is followed. Only the screen's cells ask, on
// the main thread.
std::string dayAndMonth(core::Date date) {
    // The static map below has no lock, so it relies on this thread rule.
    ui::checkMainThread("the training plan's day labels");
    static std::map<std::string, core::DateFormatter> formatters;
    std::string locale = core::Locale::current().identifier();
    auto it = formatters.find(locale);
    if (it == formatters.end())
        it = formatters.emplace(locale, core::DateFormatter::withTemplate("dM")).first;
    return it->second.string(date);
}

// The day's planned set targets, as "10 - 12 - 8" (sets without a target left out).
std::string setsAsString(const TrainingsDayEntity& day) {
    std::string text;
    // Targets of 10, 0 and 8 give "10 - 8". The separator depends on the text so far and not on
    // the index, so a skipped first set leaves no dash in front.
    for (const auto& set : day.sets()) {
        if (set.repetitions() == 0) continue;
        if (!text.empty()) text += " - ";
        text += core::format("%d", set.repetitions());
    }
    return text;
}

} // namespace

// ---- life ----

void TrainingsPlanTableViewController::viewDidLoad() {
    if (_titleLabel) {
        _titleLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        _titleLabel->setText(localized("Choose your training day", "choose your training day"));
        RizareWhiteLabelOnOrangeAppearance(_titleLabel);
    }
    // The title is styled even without a table; the rest needs one.
    if (!_tableView) return;
    _tableView->setBackgroundColor(ui::Color::rgb255(255, 204, 0));
    _tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    _tableView->setSeparatorColor(ui::Color::rgb255(196, 203, 210));
    // Read, changed and written back, so that the other three sides keep their values.
    ui::EdgeInsets inset = _tableView->separatorInset();
    inset.left = 30;
    _tableView->setSeparatorInset(inset);
    _tableView->setTableHeaderView(_tableHeaderView);
    // Weak, since this controller holds the table and a strong reference back would form a cycle.
    auto self = weakAs<TrainingsPlanTableViewController>();
    _tableView->setDelegate(self);
    _tableView->setDataSource(self);
}

void TrainingsPlanTableViewController::viewWillAppear() {
    // Fetched anew at each appearance, so that a change of user or plan made elsewhere is
    // followed. The old plans are cleared first: without a user or a database the table is empty
    // instead of showing what it had before.
    _user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    _trainingsPlans.clear();
    if (auto db = database(); db && _user)
        _trainingsPlans =
            db->allTrainingsPlans(_user.trainingsPlan().value_or(RizareDatabase::kDefaultTrainingsPlanName));
    if (!_tableView) return;
    // The reload must come before the scrolling, which addresses a row of the newly loaded plans.
    _tableView->reloadData();
    scrollToCurrentDay();
}

// Null when there is no app delegate or when it has no database; callers have to check.
std::shared_ptr<RizareDatabase> TrainingsPlanTableViewController::database() const {
    auto delegate = app();
    return delegate ? delegate->database() : nullptr;
}

// Takes a level counted from 1 and answers 0 for one outside the plan, so callers may pass a
// user's level unchecked, even the 0 of a user who has none.
int TrainingsPlanTableViewController::numberOfDaysInLevel(int level) const {
    if (level < 1 || level > static_cast<int>(_trainingsPlans.size())) return 0;
    return static_cast<int>(_trainingsPlans[static_cast<size_t>(level - 1)].numberOfDays());
}

std::optional<ui::IndexPath> TrainingsPlanTableViewController::currentDayIndexPath() const {
    if (!_user) return std::nullopt;
    int level = _user.trainingsPlanLevel();
    int done = _user.lastCompletedTrainingsPlanDay();
    int days = numberOfDaysInLevel(level);
    // A level the plan does not list, a level without days, or more days done than the level
    // has: there is no row to show.
    if (level < 1 || done < 0 || days == 0 || done > days) return std::nullopt;
    // Level 2 with 4 days done gives section 1, row 4, which is day 5. With all of 10 days done
    // the minimum gives row 9, so the table still scrolls to the level's last day.
    return ui::IndexPath(level - 1, std::min(done, days - 1));
}

// Expects _tableView to be set, which viewWillAppear has checked. Without a current day the table
// stays where it is.
void TrainingsPlanTableViewController::scrollToCurrentDay() {
    if (auto ip = currentDayIndexPath())
        _tableView->scrollToRowAtIndexPath(*ip, ui::TableViewScrollPosition::Middle, false);
}

// ---- data source and delegate ----

int TrainingsPlanTableViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(_trainingsPlans.size());
}

int TrainingsPlanTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return numberOfDaysInLevel(section + 1);
}

std::optional<double>
TrainingsPlanTableViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                   const ui::IndexPath& ip) {
    return RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->tableViewHeightForRowAtIndexPath(table, ip);
}

std::optional<double> TrainingsPlanTableViewController::tableViewHeightForHeaderInSection(ui::TableView&,
                                                                                          int) {
    return DeviceUtils::isIPad() ? 66 : 34;
}

std::shared_ptr<ui::View> TrainingsPlanTableViewController::tableViewViewForHeaderInSection(ui::TableView&,
                                                                                            int section) {
    auto header = TrainingsPlanSectionHeaderView::loadFromNibWithOwner(shared_from_this());
    if (!header) return nullptr;
    auto strings = ZVLocalization::sharedLocalization();
    // The picture is chosen by level: section 0 asks for "level_1".
    if (header->starImage())
        header->starImage()->setImage(ui::Image::named(core::format("level_%d", section + 1)));
    if (header->leftLabel())
        header->leftLabel()->setText(
            core::format("%@ %d", strings->localizedStringWithKeyComment("Level", "level"), section + 1));
    if (header->rightLabel())
        header->rightLabel()->setText(
            core::format("%d %@", numberOfDaysInLevel(section + 1),
                         strings->localizedStringWithKeyComment("Days", "number of days")));
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareWhiteLabelOnOrangeAppearance, header, &ui::Label::staticClassInfo(),
        [](const std::shared_ptr<ui::View>&) { return true; });
    return header;
}

std::shared_ptr<ui::TableViewCell>
TrainingsPlanTableViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<TrainingsPlanCell>(
        table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = TrainingsPlanCell::loadFromNibWithOwner(shared_from_this());
        if (!cell) return nullptr;
        cell->setReuseIdentifier(kCellIdentifier);
    }
    RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->customizeCellInTableViewForRowAtIndexPath(*cell, table, ip);
    auto& dayLabel = cell->dayLabel();
    auto& setLabel = cell->setLabel();
    // These settings follow the shared styling, so that they override it for this table.
    dayLabel->setEnabled(true);
    setLabel->setEnabled(true);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    const TrainingsPlanEntity& plan = _trainingsPlans.at(static_cast<size_t>(ip.section));
    // The list is held in a local variable, since day refers into it until the cell is filled.
    std::vector<TrainingsDayEntity> days = plan.days();
    const TrainingsDayEntity& day = days.at(static_cast<size_t>(ip.row));
    int number = day.day();
    auto strings = ZVLocalization::sharedLocalization();
    // A reused cell may come from a completed day, so the normal colour is put back before the
    // check below greys it.
    dayLabel->setTextColor(normalTextColor());
    setLabel->setTextColor(normalTextColor());
    dayLabel->setText(strings->localizedFormatWithKeyComment("Day %d", "training plan day", number));
    setLabel->setText(setsAsString(day));

    // Without a user both values are 0; level 0 equals no section + 1, so no row gets the ribbon.
    int userLevel = _user ? _user.trainingsPlanLevel() : 0;
    int done = _user ? _user.lastCompletedTrainingsPlanDay() : 0;
    // Only the level the user is on has dates and greyed days; the others show plain day numbers.
    if (_user && plan.level() == userLevel) {
        if (number > done) {
            // The next training falls on day done + 1, so dates are counted from there. With 4
            // days done, day 7 takes the days from day 5 to day 7 and adds them to the next
            // training's date.
            int offset = plan.numberOfDaysBetweenDayAndDay(done + 1, number);
            // Without a next training there is no date to count from; the day shows no date.
            if (auto date = DateUtils::addDaysToDate(offset, _user.nextTraining())) {
                // Compared through numericDate, because two moments of the same day would hardly
                // ever be equal as dates.
                if (DateUtils::numericDate(date) == DateUtils::numericDate(core::Date::now()))
                    dayLabel->setText(strings->localizedFormatWithKeyComment(
                        "Day %d (Today)", "training plan day (date)", number));
                else
                    dayLabel->setText(strings->localizedFormatWithKeyComment(
                        "Day %d (%@)", "training plan day (date)", number, dayAndMonth(*date)));
            }
        } else {
            dayLabel->setTextColor(doneDayTextColor());
            setLabel->setTextColor(doneDayTextColor());
        }
    }

    // Row index done is day done + 1, the next one: 4 days done marks row 4, day 5. When the whole
    // level is done no such row exists and no ribbon shows. During the animation the moving
    // picture stands in for it, so the cells leave theirs out.
    cell->setIsCurrentTrainingsDay(!_isAnimatingMarker && userLevel == ip.section + 1 && done == ip.row);
    return cell;
}

void TrainingsPlanTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    chooseDay(ip.section, ip.row);
}

// ---- choosing a day ----

void TrainingsPlanTableViewController::chooseDay(int section, int row) {
    // Section is checked here because it indexes _trainingsPlans directly below.
    if (!_user || !_tableView || section < 0 || section >= static_cast<int>(_trainingsPlans.size())) return;
    ui::TableView& table = *_tableView;
    // The chosen day becomes today's training. Set before any cell is rebuilt, as the dates of the
    // days are counted from this value.
    _user.setNextTraining(core::Date::now());
    int chosenLevel = _trainingsPlans[static_cast<size_t>(section)].level();

    // The choice is stored even when the screen goes away before the ribbon arrives.
    auto commit = [chosen = _user, chosenLevel, row] {
        // The captured user is const inside the lambda, so the setters are called on a copy.
        UserEntity user = chosen;
        user.setTrainingsPlanLevel(chosenLevel);
        // Choosing row 4, day 5, stores 4 completed days, which makes day 5 the next one.
        user.setLastCompletedTrainingsPlanDay(row);
        // A choice the store refused is rolled back: the user stays on his day, and is told.
        auto delegate = app();
        if (delegate && delegate->database() && !delegate->database()->save())
            NotSavedAlert::showForTrainingPlan();
    };

    // Read before commit() runs, since these tell where the ribbon starts.
    int level = _user.trainingsPlanLevel();
    int done = _user.lastCompletedTrainingsPlanDay();
    // No row carries a ribbon to move, for instance with level 0 or with 10 of 10 days done. The
    // choice is then stored and shown without an animation.
    if (level < 1 || done < 0 || done >= numberOfDaysInLevel(level)) {
        commit();
        table.reloadData();
        return;
    }

    ui::IndexPath markerPath(level - 1, done);
    ui::IndexPath chosenPath(section, row);
    // Both cells are made by calling the data source method directly, and serve only to measure
    // where the ribbon belongs.
    auto markerCell = tableViewCellForRowAtIndexPath(table, markerPath);
    auto chosenCell = tableViewCellForRowAtIndexPath(table, chosenPath);
    // Without this cell there is no target for the ribbon, so the choice is stored at once.
    if (!chosenCell) {
        commit();
        table.reloadData();
        return;
    }
    // Framed as the table frames its rows, so that the cells have their shown width.
    if (markerCell) markerCell->setFrame(table.rectForRowAtIndexPath(markerPath));
    chosenCell->setFrame(table.rectForRowAtIndexPath(chosenPath));
    if (markerCell) {
        // Must be set before the row is reloaded: the rebuilt cell then leaves out its ribbon, and
        // the moving one takes its place without showing twice.
        _isAnimatingMarker = true;
        table.reloadRowsAtIndexPaths({markerPath}, ui::TableViewRowAnimation::None);
    }

    auto ribbon = makeRibbon();
    ui::Size size = ribbon->frame().size;
    // Without a marker cell the ribbon starts on its target and stands still; the animation runs
    // all the same, because its completion stores the choice.
    ribbon->setFrame(markerCell ? ribbonFrame(table, markerPath, *markerCell, size)
                                : ribbonFrame(table, chosenPath, *chosenCell, size));
    // Added to the table itself, since the frames come from the table's row rectangles and the
    // ribbon then scrolls with the rows.
    table.addSubview(ribbon);
    ui::Rect target = ribbonFrame(table, chosenPath, *chosenCell, size);
    ui::View::animate(
        kMarkerAnimationDuration, [ribbon, target] { ribbon->setFrame(target); },
        [weak = weakAs<TrainingsPlanTableViewController>(), ribbon, commit](bool) {
            // Stored before the reload below, so that the cells are rebuilt from the new choice.
            commit();
            ribbon->removeFromSuperview();
            auto self = weak.lock();
            if (!self) return;
            // Cleared before the reload, otherwise the newly chosen row would be built without its
            // ribbon.
            self->_isAnimatingMarker = false;
            if (self->_tableView) self->_tableView->reloadData();
        });
}

// The new view's frame supplies the size that chooseDay keeps for both ends of the move.
std::shared_ptr<ui::ImageView> TrainingsPlanTableViewController::makeRibbon() const {
    auto ribbon = ui::ImageView::create(ui::Image::named("ribbon_black"));
    return ribbon;
}

ui::Rect TrainingsPlanTableViewController::ribbonFrame(ui::TableView& table, const ui::IndexPath& ip,
                                                       const ui::TableViewCell& cell, ui::Size size) const {
    ui::Rect row = table.rectForRowAtIndexPath(ip);
    // The cell may be narrower than its row because of the settings column, and is taken to be
    // centred in it. A row 768 wide at x 0 with a cell of 532 has a margin of 118, so the right
    // edge is 650 and a ribbon 20 wide starts at 630. With equal widths the margin is 0.
    double margin = (row.width() - cell.frame().width()) / 2;
    double right = row.maxX() - margin;
    // Right edges meet and the ribbon is centred vertically on the row: a middle of 100 and a
    // height of 30 give y 85.
    return {right - size.width, row.midY() - size.height / 2, size.width, size.height};
}

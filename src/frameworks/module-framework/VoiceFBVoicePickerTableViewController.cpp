/*
 * Lists the voices on the device and those to download; a tap selects a voice or fetches its pack.
 * A fetch goes from downloadUrlForVoice through the downloader's events to unpackVoice, which
 * works on a background queue and answers in didUnpackVoice on the main thread. When
 * _voicesToUpdate is set, the screen instead works through these voices by itself once it has
 * appeared: each successful unpack starts the next archive, and after the last voice the screen
 * closes. A progress panel laid over the window shows the state in both modes.
 */
#include "VoiceFBVoicePickerTableViewController.h"

#include "GlassButton.h"
#include "Voice.h"
#include "VoiceFeedbackModule.h"
#include "ZVFrameworkSettings.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/ProgressView.h"
#include "ui/Reflection.h"
#include "ui/Window.h"

namespace {

constexpr char kCellIdentifier[] = "VoiceFBVoicePickerTableViewCell";
// Used both as the download's target in the voice's folder and as the archive name given to the
// unzip step, so the two must stay the same.
constexpr char kDownloadFileName[] = "download.zip";

std::string localized(const std::string& key, const std::string& comment) {
    return WidgetStrings::localized(key, comment);
}

std::shared_ptr<ui::Image> flagImageForLanguage(int language) {
    static const char* const kFlags[] = {"flagImage_EN.png", "flagImage_DE.png", "flagImage_ES.png",
                                         "flagImage_IT.png", "flagImage_FR.png"};
    // The array is indexed by the voice's language number, so its order must match that numbering.
    // Any other number gives no image.
    if (language < 0 || language >= static_cast<int>(std::size(kFlags))) return nullptr;
    return ui::Image::named(kFlags[language]);
}

} // namespace

UI_DEFINE_CLASS(VoiceFBVoicePickerTableViewController, "VoiceFBVoicePickerTableViewController")

void VoiceFBVoicePickerTableViewController::registerMembers(
    ui::ClassBuilder<VoiceFBVoicePickerTableViewController>& c) {
    using Self = VoiceFBVoicePickerTableViewController;
    // Members are registered under string names, so renaming a field does not rename its outlet.
    // The code below checks each outlet for null before use.
    c.outlet("outerProgressView", &Self::_outerProgressView)
        .outlet("innerProgressView", &Self::_innerProgressView)
        .outlet("progressActivityIndicator", &Self::_progressActivityIndicator)
        .outlet("progressView", &Self::_progressView)
        .outlet("progressDownloadLabel", &Self::_progressDownloadLabel)
        .outlet("progressVoiceLabel", &Self::_progressVoiceLabel)
        .outlet("progressFailureLabel", &Self::_progressFailureLabel)
        .outlet("progressCancelButton", &Self::_progressCancelButton)
        .method("cancelDownload", &Self::cancelDownload);
}

std::shared_ptr<VoiceFBVoicePickerTableViewController> VoiceFBVoicePickerTableViewController::create() {
    return std::make_shared<VoiceFBVoicePickerTableViewController>();
}

VoiceFBVoicePickerTableViewController::VoiceFBVoicePickerTableViewController() = default;

VoiceFBVoicePickerTableViewController::~VoiceFBVoicePickerTableViewController() {
    // The panel lives in the window, not in this screen's view.
    if (_outerProgressView) _outerProgressView->removeFromSuperview();
}

std::shared_ptr<VoiceManager> VoiceFBVoicePickerTableViewController::voiceManager() const {
    // Asked for on every use instead of being stored; the callers allow for null.
    return VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager();
}

// ---- loading ----

void VoiceFBVoicePickerTableViewController::viewDidLoad() {
    // The list starts below the navigation bar, whatever the bar's look.
    setEdgesForExtendedLayout(ui::RectEdge::None);
    auto table = tableView();
    auto root = view();
    if (table) {
        // The table is made transparent so that the image placed behind it shows through.
        table->setBackgroundColor(ui::Color::clearColor());
        table->setBackgroundView(nullptr);
    }

    // An image that is already set wins over both defaults.
    if (!_backgroundImage)
        _backgroundImage = ui::Image::named(_voicesToUpdate ? "default_bg_plus_50px" : "default_bg.png");
    auto background = ui::ImageView::create(_backgroundImage);
    background->setFrame(root->bounds());
    background->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    background->setContentMode(ui::ContentMode::ScaleToFill);
    // Where the table is a child of the screen's view, the image goes right below it. Otherwise,
    // as when the table itself is that view, the image becomes the rearmost subview.
    if (table && table != root && table->superview() == root)
        root->insertSubviewBelow(background, table);
    else
        root->insertSubviewAtIndex(background, 0);

    if (_progressCancelButton) GlassButton::applyGrayGlassLook(*_progressCancelButton);

    if (_progressDownloadLabel)
        _progressDownloadLabel->setText(localized("Downloading", "download in progress (voice pack)"));
    if (_progressCancelButton)
        _progressCancelButton->setTitle(localized("Cancel", "cancel"), ui::ControlState::Normal);
    setTitle(localized("Language", "voice picker title"));
}

void VoiceFBVoicePickerTableViewController::viewDidAppear(bool animated) {
    ui::TableViewController::viewDidAppear(animated);
    // Only update mode starts work by itself. It waits until the screen has appeared, when the
    // view has a window for the progress panel to cover.
    if (!_voicesToUpdate) return;
    // updateNextVoice counts up before it reads, so -1 makes it begin with voice 0.
    _currentVoiceToUpdate = -1;
    updateNextVoice();
}

// ---- table ----

std::shared_ptr<Voice>
VoiceFBVoicePickerTableViewController::voiceAtIndexPath(const ui::IndexPath& ip) const {
    auto manager = voiceManager();
    if (!manager) return nullptr;
    VoiceList voices = ip.section == 0 ? manager->locallyAvaialableVoices() : manager->downloadableVoices();
    // The lists are asked for again on each call and may have become shorter since the table
    // counted its rows; a row beyond the end gives null.
    if (ip.row < 0 || ip.row >= static_cast<int>(voices.size())) return nullptr;
    return voices[static_cast<size_t>(ip.row)];
}

int VoiceFBVoicePickerTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    auto manager = voiceManager();
    if (!manager) return 0;
    // The sections must use the same lists as voiceAtIndexPath, or a row would show or fetch a
    // different voice.
    if (section == 0) return static_cast<int>(manager->locallyAvaialableVoices().size());
    if (section == 1) return static_cast<int>(manager->downloadableVoices().size());
    return 0;
}

std::optional<double>
VoiceFBVoicePickerTableViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& ip) {
    if (auto appearance = _cellAppearanceDelegate.lock())
        if (auto height = appearance->tableViewHeightForRowAtIndexPath(table, ip)) return height;
    return 0.0;
}

std::shared_ptr<ui::TableViewCell>
VoiceFBVoicePickerTableViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        // A class that is not a table cell, or that yields no object, falls back to the plain cell
        // below.
        if (_cellClass && _cellClass->isSubclassOf(ui::TableViewCell::staticClassInfo()))
            cell = std::dynamic_pointer_cast<ui::TableViewCell>(_cellClass->instantiate());
        if (cell)
            cell->initWithStyle(ui::TableViewCellStyle::Default, kCellIdentifier);
        else
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        cell->setBackgroundColor(ui::Color::whiteColor());
    }

    auto voice = voiceAtIndexPath(ip);
    auto manager = voiceManager();
    if (voice) {
        cell->textLabel()->setText(localized(voice->name(), "voice feedback voice"));
        cell->textLabel()->setTextColor(ui::Color::white(0.15, 1.0));
        cell->imageView()->setImage(flagImageForLanguage(voice->language()));
        // Compared by pointer, so the mark appears only if the manager's lists hold the same
        // object that it names as current.
        bool current = manager && manager->currentVoice() == voice;
        // Set both ways, because a reused cell may still carry the checkmark of its earlier row.
        cell->setAccessoryType(current ? ui::TableViewCellAccessoryType::Checkmark
                                       : ui::TableViewCellAccessoryType::None);
    }

    // Odd rows get a second style on top of the first, which makes the stripes. The appearance
    // delegate comes after the sheet and so has the last word.
    if (auto sheet = ZVStyleSheet::globalStyleSheet())
        sheet->styleElementWithStyles(*cell, ip.row % 2 == 1
                                                 ? "General.tableView.cell General.tableView.cell2"
                                                 : "General.tableView.cell");
    if (auto appearance = _cellAppearanceDelegate.lock())
        appearance->customizeCellInTableViewForRowAtIndexPath(*cell, table, ip);
    return cell;
}

void VoiceFBVoicePickerTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& ip) {
    // Done first, because downloadVoice returns only when the transfer is over and the row would
    // stay highlighted until then.
    table.deselectRowAtIndexPath(ip, true);
    auto voice = voiceAtIndexPath(ip);
    if (!voice) return;
    if (ip.section == 0)
        selectVoice(voice);
    else if (ip.section == 1)
        downloadVoice(voice);
}

// ---- actions ----

void VoiceFBVoicePickerTableViewController::selectVoice(const std::shared_ptr<Voice>& voice) {
    if (!voice) return;
    auto manager = voiceManager();
    // The setting is written before the two notifications go out, so that listeners reading it
    // find the new id. The reload at the end moves the checkmark.
    if (manager && manager->settings()) manager->settings()->setVfbVoiceId(voice->voiceId());
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kAppSettingChanged, this, {{"vfbVoiceId", core::Value(voice->voiceId())}});
    center.post(kNotifyVoiceSettingsChanged, this);
    if (auto table = tableView()) table->reloadData();
}

std::optional<std::string> VoiceFBVoicePickerTableViewController::downloadURLForVoice(const Voice& voice) {
    auto manager = voiceManager();
    return manager ? manager->downloadURLForVoice(voice) : std::nullopt;
}

std::vector<std::string> VoiceFBVoicePickerTableViewController::updateURLsForVoice(const Voice& voice) {
    auto manager = voiceManager();
    // An empty list makes updateNextArchive pass straight on to the next voice.
    return manager ? manager->updateURLsForVoice(voice) : std::vector<std::string>{};
}

void VoiceFBVoicePickerTableViewController::downloadVoice(const std::shared_ptr<Voice>& voice) {
    if (!voice) return;
    auto url = downloadURLForVoice(*voice);
    if (!url) {
        // Without an asset server nothing can be fetched: say so on the panel.
        showProgressViewForVoice(*voice);
        // Must come after the panel is shown, since showing it resets the voice label and the
        // failure text that this call then fills.
        showProgressViewFailure();
        return;
    }
    // The full pack is the newest version.
    downloadUrlForVoice(*url, voice, Voice::currentMaxVersion());
}

void VoiceFBVoicePickerTableViewController::downloadUrlForVoice(const std::string& url,
                                                                const std::shared_ptr<Voice>& voice,
                                                                std::optional<int> installedVersion) {
    // A cancelled downloader makes no further delegate calls, so events of the old transfer cannot
    // mix with those of the new one.
    if (_currentFileDownloader) _currentFileDownloader->cancel();
    auto downloader = LargeFileDownloader::initWithUrlAndFileName(
        url, core::FileSystem::join(voice->path(), kDownloadFileName));
    downloader->setDelegate(
        std::weak_ptr<LargeFileDownloaderDelegate>(std::static_pointer_cast<LargeFileDownloaderDelegate>(
            sharedAs<VoiceFBVoicePickerTableViewController>())));
    // Lets the download events find their voice again.
    downloader->setContext(core::Value::fromObject(voice));
    // Both members are set before the start because events arrive while startDownloading is still
    // running: cancelDownload needs the downloader, downloadingDidEnd the version.
    _currentFileDownloader = downloader;
    _downloadingVersion = installedVersion;
    // Returns only when the transfer is over. By then an event may have cleared
    // _currentFileDownloader, so code added after this line cannot count on it.
    downloader->startDownloading();
}

void VoiceFBVoicePickerTableViewController::cancelDownload() {
    if (_currentFileDownloader) {
        // The downloader is still waiting inside startDownloading; it keeps itself alive.
        auto downloader = std::move(_currentFileDownloader);
        downloader->cancel();
    }
    hideProgressView();
    // In update mode a cancel leaves the screen instead of moving on to the next voice.
    if (_voicesToUpdate) closeUpdateScreen();
}

// ---- downloader events ----

void VoiceFBVoicePickerTableViewController::downloadingWillStart(LargeFileDownloader& downloader) {
    if (auto voice = downloader.context().object<Voice>()) showProgressViewForVoice(*voice);
}

void VoiceFBVoicePickerTableViewController::downloadProgressForUpdatedTo(LargeFileDownloader&,
                                                                         float fraction) {
    if (_progressView) _progressView->setProgress(fraction);
}

void VoiceFBVoicePickerTableViewController::downloadingDidEnd(LargeFileDownloader& downloader) {
    // When the server did not announce a length no progress arrives, and the bar jumps from 0 to
    // full here.
    if (_progressView) _progressView->setProgress(1.0f);
    unpackVoice(downloader.context().object<Voice>(), _downloadingVersion);
    // unpackVoice only queues its work, so no downloader for a following archive can have been
    // stored yet and this clears the one that has just ended.
    _currentFileDownloader.reset();
}

void VoiceFBVoicePickerTableViewController::downloadingForFailedWithError(LargeFileDownloader&,
                                                                          const core::Error&) {
    // The panel stays open with the failure on it. In update mode the run stops here as well,
    // because only a successful unpack asks for the next archive.
    showProgressViewFailure();
    _currentFileDownloader.reset();
}

// ---- unpacking ----

void VoiceFBVoicePickerTableViewController::unpackVoice(const std::shared_ptr<Voice>& voice,
                                                        std::optional<int> installedVersion) {
    if (!voice) return;
    auto manager = voiceManager();
    // The screen is held weakly so that a long unpack does not keep it alive, while the manager
    // and the voice are held strongly until the work is done.
    std::weak_ptr<VoiceFBVoicePickerTableViewController> weak =
        sharedAs<VoiceFBVoicePickerTableViewController>();
    // Unzipping may take a while; the voice list, the store and the screen stay on the main
    // thread (the manager marks the voice available there before the answer below arrives).
    core::DispatchQueue::global()->async([weak, manager, voice, installedVersion] {
        std::string failureText;
        // Without a manager this counts as a failure with an empty text, which leaves the reason
        // label hidden.
        bool succeeded =
            manager && manager->unzipVoiceFromZip(voice, kDownloadFileName, installedVersion, &failureText);
        core::RunLoop::main().async([weak, voice, succeeded, failureText] {
            // If the screen has gone in the meantime the answer is dropped; the unpacking itself
            // has already run.
            if (auto self = weak.lock()) self->didUnpackVoice(voice, succeeded, failureText);
        });
    });
}

void VoiceFBVoicePickerTableViewController::didUnpackVoice(const std::shared_ptr<Voice>& voice,
                                                           bool succeeded, const std::string& failureText) {
    if (!succeeded) {
        showProgressViewFailure(failureText);
        return;
    }
    if (_voicesToUpdate) {
        // The panel stays up between archives; closeUpdateScreen hides it after the last one.
        updateNextArchive();
        return;
    }
    if (auto table = tableView()) table->reloadData();
    hideProgressView();
    // A voice that was just downloaded by hand also becomes the chosen one.
    selectVoice(voice);
}

// ---- progress panel ----

void VoiceFBVoicePickerTableViewController::showProgressViewForVoice(const Voice& voice) {
    if (!_outerProgressView) return;
    // The panel is added once and afterwards only shown and hidden, so its frame is that of the
    // host at the first showing.
    if (!_outerProgressView->superview()) {
        // Over the whole window, bars included; without a window over this screen's view.
        std::shared_ptr<ui::View> host = view()->window();
        if (!host) host = view();
        _outerProgressView->setFrame(host->bounds());
        host->addSubview(_outerProgressView);
    }
    if (_innerProgressView) _innerProgressView->layer()->setCornerRadius(20);
    _outerProgressView->setHidden(false);
    if (_progressView) {
        // An earlier failure hid the bar and may have shown a reason; both are undone here so that
        // the next download starts with a clean panel.
        _progressView->setHidden(false);
        _progressView->setProgress(0.0f);
    }
    if (_progressActivityIndicator) _progressActivityIndicator->startAnimating();
    if (_progressVoiceLabel) _progressVoiceLabel->setText(localized(voice.name(), "voice feedback voice"));
    if (_progressFailureLabel) {
        _progressFailureLabel->setText("");
        _progressFailureLabel->setHidden(true);
    }
}

void VoiceFBVoicePickerTableViewController::hideProgressView() {
    // Hidden but left in the window; the destructor takes it out.
    if (_outerProgressView) _outerProgressView->setHidden(true);
    if (_progressActivityIndicator) _progressActivityIndicator->stopAnimating();
}

// Appends to the text already in the voice label, so "Voice 1" becomes "Voice 1 ... Failed";
// showProgressViewForVoice must have set the name before. Of the callers only a failed unpack
// passes a reason, and an empty one leaves its label hidden.
void VoiceFBVoicePickerTableViewController::showProgressViewFailure(const std::string& reason) {
    if (_progressVoiceLabel)
        _progressVoiceLabel->setText(_progressVoiceLabel->text() + " ... " +
                                     localized("Failed", "download of a voice pack failed"));
    if (_progressActivityIndicator) _progressActivityIndicator->stopAnimating();
    if (_progressView) _progressView->setHidden(true);
    // Where the progress bar was.
    if (_progressFailureLabel && !reason.empty()) {
        _progressFailureLabel->setText(reason);
        _progressFailureLabel->setHidden(false);
    }
}

// ---- update mode ----

void VoiceFBVoicePickerTableViewController::updateNextVoice() {
    ++_currentVoiceToUpdate;
    // Reached after the last voice and also when there is no list, so an empty list closes the
    // screen at once.
    if (!_voicesToUpdate || _currentVoiceToUpdate >= static_cast<int>(_voicesToUpdate->size())) {
        closeUpdateScreen();
        return;
    }
    auto voice = (*_voicesToUpdate)[static_cast<size_t>(_currentVoiceToUpdate)];
    if (voice) showProgressViewForVoice(*voice);
    _currentUrlToUpdate = -1;
    // Read once before the first archive, so the versions worked out below do not depend on
    // whether an unpack has changed the voice's version meanwhile. A null voice gets no archives
    // and is passed over.
    _versionBeforeUpdate = voice ? voice->version() : 0;
    _urlsNeededToUpdate = voice ? updateURLsForVoice(*voice) : std::vector<std::string>{};
    updateNextArchive();
}

void VoiceFBVoicePickerTableViewController::updateNextArchive() {
    // Counts up from -1 in the same way. A voice at version 1 with two archives is brought to 2 by
    // archive 0 (1 + 0 + 1) and to 3 by archive 1; the third call finds none left and goes on to
    // the next voice.
    ++_currentUrlToUpdate;
    if (_currentUrlToUpdate >= static_cast<int>(_urlsNeededToUpdate.size())) {
        updateNextVoice();
        return;
    }
    // Not null here, because a null voice has an empty archive list and the method has already
    // returned.
    auto voice = (*_voicesToUpdate)[static_cast<size_t>(_currentVoiceToUpdate)];
    // Archive i brings the pack from version + i to version + i + 1.
    downloadUrlForVoice(_urlsNeededToUpdate[static_cast<size_t>(_currentUrlToUpdate)], voice,
                        _versionBeforeUpdate + _currentUrlToUpdate + 1);
}

void VoiceFBVoicePickerTableViewController::closeUpdateScreen() {
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged, this);
    // The panel covers the window rather than belonging to this screen's view, so leaving the
    // screen would not take it away at once.
    hideProgressView();
    // The flag tells how the screen was opened, and the way out must match: dismissed in one case,
    // popped from the navigation stack in the other.
    if (_didShownFromUpdateVoices)
        dismissViewControllerAnimated(true);
    else if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

#pragma once
#include "LargeFileDownloader.h"
#include "VoiceManager.h"
#include "ui/TableViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ActivityIndicatorView;
class Button;
class ClassInfo;
class Image;
class Label;
class ProgressView;
} // namespace ui
class TableViewCellAppearanceDelegate;
class Voice;

// Posted when the user chose a voice: user info {"vfbVoiceId": the voice's id}.
inline constexpr char kAppSettingChanged[] = "kAppSettingChanged";

// Where the user chooses the voice of the spoken feedback: the voices on the device (section
// 0) and, below them, the voices that can be downloaded (section 1), each with its flag and
// name; the current voice carries a check mark. Choosing a downloadable voice downloads its
// pack with a progress panel over the window, unpacks it and chooses it. A pack that cannot be
// installed (damaged, too large, not writable) leaves the voice as it was, and the panel says
// why.
//
// With a list of voices to update set before it is shown, the screen instead downloads the
// update archives of each of them in turn and closes itself.
class VoiceFBVoicePickerTableViewController : public ui::TableViewController,
                                              public LargeFileDownloaderDelegate {
    UI_OBJECT(VoiceFBVoicePickerTableViewController, ui::TableViewController)

public:
    static std::shared_ptr<VoiceFBVoicePickerTableViewController> create();
    VoiceFBVoicePickerTableViewController();
    ~VoiceFBVoicePickerTableViewController() override;

    // Set before showing.
    // The class of new rows (a table cell class); the plain cell when none.
    void setCellClass(const ui::ClassInfo* cellClass) { _cellClass = cellClass; }
    void setCellAppearanceDelegate(std::weak_ptr<TableViewCellAppearanceDelegate> delegate) {
        _cellAppearanceDelegate = std::move(delegate);
    }
    void setBackgroundImage(std::shared_ptr<ui::Image> image) { _backgroundImage = std::move(image); }
    void setVoicesToUpdate(std::optional<VoiceList> voices) { _voicesToUpdate = std::move(voices); }
    // In update mode: presented modally (closes by dismissal) rather than pushed (pops).
    void setDidShownFromUpdateVoices(bool value) { _didShownFromUpdateVoices = value; }

    // The actions.
    void selectVoice(const std::shared_ptr<Voice>& voice);
    // Returns when the download is over (the run loop turns meanwhile).
    void downloadVoice(const std::shared_ptr<Voice>& voice);
    // The progress panel's Cancel button.
    void cancelDownload();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

    // LargeFileDownloaderDelegate.
    void downloadingWillStart(LargeFileDownloader& downloader) override;
    void downloadProgressForUpdatedTo(LargeFileDownloader& downloader, float fraction) override;
    void downloadingDidEnd(LargeFileDownloader& downloader) override;
    void downloadingForFailedWithError(LargeFileDownloader& downloader, const core::Error& error) override;

    // From the layout.
    const std::shared_ptr<ui::View>& outerProgressView() const { return _outerProgressView; }
    const std::shared_ptr<ui::View>& innerProgressView() const { return _innerProgressView; }
    const std::shared_ptr<ui::ActivityIndicatorView>& progressActivityIndicator() const {
        return _progressActivityIndicator;
    }
    const std::shared_ptr<ui::ProgressView>& progressView() const { return _progressView; }
    const std::shared_ptr<ui::Label>& progressDownloadLabel() const { return _progressDownloadLabel; }
    const std::shared_ptr<ui::Label>& progressVoiceLabel() const { return _progressVoiceLabel; }
    // Why a pack that was downloaded could not be installed (hidden otherwise).
    const std::shared_ptr<ui::Label>& progressFailureLabel() const { return _progressFailureLabel; }
    const std::shared_ptr<ui::Button>& progressCancelButton() const { return _progressCancelButton; }

    const std::shared_ptr<LargeFileDownloader>& currentFileDownloader() const {
        return _currentFileDownloader;
    }
    int currentVoiceToUpdate() const { return _currentVoiceToUpdate; }
    int currentUrlToUpdate() const { return _currentUrlToUpdate; }

protected:
    // Where packs come from (the voice manager's asset server).
    virtual std::optional<std::string> downloadURLForVoice(const Voice& voice);
    virtual std::vector<std::string> updateURLsForVoice(const Voice& voice);

private:
    std::shared_ptr<VoiceManager> voiceManager() const;
    std::shared_ptr<Voice> voiceAtIndexPath(const ui::IndexPath& ip) const;
    void downloadUrlForVoice(const std::string& url, const std::shared_ptr<Voice>& voice,
                             std::optional<int> installedVersion);
    void unpackVoice(const std::shared_ptr<Voice>& voice, std::optional<int> installedVersion);
    void didUnpackVoice(const std::shared_ptr<Voice>& voice, bool succeeded, const std::string& failureText);

    void showProgressViewForVoice(const Voice& voice);
    void hideProgressView();
    // With `reason`, the panel also says why (a pack that was downloaded but not installed).
    void showProgressViewFailure(const std::string& reason = {});

    void updateNextVoice();
    void updateNextArchive();
    void closeUpdateScreen();

    std::shared_ptr<ui::View> _outerProgressView;
    std::shared_ptr<ui::View> _innerProgressView;
    std::shared_ptr<ui::ActivityIndicatorView> _progressActivityIndicator;
    std::shared_ptr<ui::ProgressView> _progressView;
    std::shared_ptr<ui::Label> _progressDownloadLabel;
    std::shared_ptr<ui::Label> _progressVoiceLabel;
    std::shared_ptr<ui::Label> _progressFailureLabel;
    std::shared_ptr<ui::Button> _progressCancelButton;
    int _currentVoiceToUpdate = -1;
    int _currentUrlToUpdate = -1;
    std::shared_ptr<LargeFileDownloader> _currentFileDownloader;
    // The pack version an archive being downloaded brings, recorded once it is unpacked.
    std::optional<int> _downloadingVersion;
    bool _didShownFromUpdateVoices = false;
    std::optional<VoiceList> _voicesToUpdate;
    std::vector<std::string> _urlsNeededToUpdate;
    // The version of the voice being updated when its first archive started.
    int _versionBeforeUpdate = 0;
    std::weak_ptr<TableViewCellAppearanceDelegate> _cellAppearanceDelegate;
    std::shared_ptr<ui::Image> _backgroundImage;
    const ui::ClassInfo* _cellClass = nullptr;
};

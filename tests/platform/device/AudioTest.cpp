/*
 * Tests audio players, the audio session and the output device against small sound files written
 * afresh for each test. The fixture runs on a manual clock, so clip starts and lengths can be
 * compared almost exactly, and a shared log of played clips stands in for sound. Finish callbacks
 * arrive on worker threads: a listener collects them under a mutex while the test turns the main
 * run loop until enough have come. The last two tests put in a fake device whose opening blocks
 * until answered, to check what players do before, during and after a slow or refused opening.
 */
#include "ClockFixture.h"

#include "device/AudioEngine.h"
#include "device/AudioOutput.h"
#include "device/AudioPlayer.h"
#include "device/AudioSession.h"

#include "core/Log.h"
#include "support/Wait.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A silent 8 kHz mono 16-bit WAV file of the given length.
void writeWav(const fs::path& path, double seconds) {
    // The frame count is cut to a whole number before it is doubled, so the data always holds
    // complete 16-bit samples: 0.5 s gives 4000 frames and 8000 bytes.
    uint32_t rate = 8000, bytes = static_cast<uint32_t>(seconds * rate) * 2;
    // Both helpers write the integer's bytes as they lie in memory, which matches WAV's
    // little-endian fields only on a little-endian host.
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream o(path, std::ios::binary);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, then come the samples.
    u32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    // Format 1 is plain PCM, and the next 1 is the channel count. The byte rate and the block size
    // of 2 below follow from one 16-bit channel, so changing either means changing them all.
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o.write("data", 4);
    u32(o, bytes);
    o << std::string(bytes, '\0');
}

// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz: 417 bytes and 1152 samples each.
void writeMp3(const fs::path& path, int frames) {
    std::ofstream o(path, std::ios::binary);
    // An ID3v2 tag comes before the first frame, so a reader has to skip it to find the audio. Its
    // size field says 4, the empty bytes written next; the lengths are explicit because the
    // literals contain zero bytes.
    o.write("ID3\x03\x00\x00\x00\x00\x00\x04", 10);
    o.write("\0\0\0\0", 4);
    for (int i = 0; i < frames; ++i) {
        // 144 * 128000 / 44100 is 417.96, and without the padding bit a frame is cut to 417 bytes.
        // The four header bytes must agree with this length, or the next frame would not begin
        // where a reader looks for it.
        std::string frame(417, '\0');
        frame[0] = '\xFF';
        frame[1] = '\xFB';
        frame[2] = '\x90';
        frame[3] = '\x64';
        o << frame;
    }
}

// The mutex guards only the events. The onFinish callback is read without it, so a test sets it
// before it starts a player.
struct Listener : device::AudioPlayerDelegate {
    std::mutex mutex;
    std::vector<std::string> events;
    // Starts true and can only turn false, so it also holds when no finish came at all; it means
    // something only beside a check of the events.
    std::atomic<bool> finishedOffMain{true};
    std::function<void(device::AudioPlayer&)> onFinish;
    void audioPlayerDidFinishPlayingSuccessfully(device::AudioPlayer& player, bool flag) override {
        if (core::RunLoop::isMainThread()) finishedOffMain = false;
        // What the finish starts comes first: once its event is noted, the test may go on and end,
        // and what onFinish refers to with it.
        if (onFinish) onFinish(player);
        // Taken only after onFinish has returned, so the callback can start other players without
        // holding the lock their own events need.
        std::lock_guard lock(mutex);
        events.push_back("finish " + fs::path(player.path()).filename().string() +
                         (flag ? " ok" : " failed"));
    }
    void audioPlayerBeginInterruption(device::AudioPlayer&) override {
        std::lock_guard lock(mutex);
        events.push_back("begin interruption");
    }
    void audioPlayerEndInterruption(device::AudioPlayer&) override {
        std::lock_guard lock(mutex);
        events.push_back("end interruption");
    }
    // Returns a copy made under the lock, so the caller can compare it while worker threads go on
    // adding events.
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return events;
    }
};

class AudioTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The tests read the log of played clips, so the output must already be in Recording mode;
        // otherwise the fatal assertion keeps the test body from running.
        ASSERT_EQ(device::AudioOutput::mode(), device::AudioOutput::Mode::Recording);
        // The clip log and the session are shared by the whole process, so what an earlier test
        // left would upset the counts and indexes checked here.
        device::AudioOutput::clearPlayedClips();
        device::AudioSession::shared().resetForTesting();
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("rizare-audio-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeWav(dir / "one.wav", 0.5);
        writeWav(dir / "two.wav", 0.25);
        writeMp3(dir / "beep.mp3", 10);
    }
    void TearDown() override {
        // Runs after every test, whether or not it put in a device of its own. The base TearDown
        // comes last: it runs what is still pending on the main loop and only then puts the
        // previous clock back.
        device::audio::useDeviceForTesting(nullptr);
        fs::remove_all(dir);
        device::AudioSession::shared().resetForTesting();
        ManualClockTest::TearDown();
    }
    // Lets the finish callbacks (worker threads) land.
    void runUntilEvents(Listener& l, size_t n) {
        // Reports nothing when the events do not come in time, so each caller compares the list
        // afterwards.
        core::RunLoop::main().runUntil([&] { return l.taken().size() >= n; }, 5.0);
    }
    fs::path dir;
};

TEST_F(AudioTest, FilesThatCannotBeOpenedGiveNoPlayer) {
    // The temporary stream is destroyed at the end of the statement, which writes the text out and
    // closes the file before a player tries to open it.
    std::ofstream(dir / "text.mp3") << "not a sound at all, just some words in a file";
    EXPECT_EQ(device::AudioPlayer::createWithContentsOfFile((dir / "missing.mp3").string()), nullptr);
    EXPECT_EQ(device::AudioPlayer::createWithContentsOfFile((dir / "text.mp3").string()), nullptr);
    EXPECT_EQ(device::AudioPlayer::createWithContentsOfFile(dir.string()), nullptr);

    auto wav = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
    auto mp3 = device::AudioPlayer::createWithContentsOfFile((dir / "beep.mp3").string());
    ASSERT_TRUE(wav && mp3);
    EXPECT_DOUBLE_EQ(wav->duration(), 0.5);
    // Ten frames of 1152 samples are 11520 samples, about 0.261 s at 44.1 kHz; the tag in front
    // must not count towards the length.
    EXPECT_NEAR(mp3->duration(), 10 * 1152 / 44100.0, 1e-9);
}

TEST_F(AudioTest, RecordingSinkLogsClipsInOrderAndEachFinishStartsTheNext) {
    auto listener = std::make_shared<Listener>();
    auto one = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
    auto two = device::AudioPlayer::createWithContentsOfFile((dir / "two.wav").string());
    auto beep = device::AudioPlayer::createWithContentsOfFile((dir / "beep.mp3").string());
    for (auto& p : {one, two, beep})
        p->setDelegate(listener);
    // Chained as a phrase is: each finish starts the next player, from the finish thread.
    listener->onFinish = [&](device::AudioPlayer& finished) {
        // Runs on the finish thread and holds references to the test's locals. They are still
        // alive because the third event, which lets the test go on, is noted only after this
        // callback returned. The last clip matches neither branch, which ends the chain.
        if (&finished == one.get()) {
            two->setVolume(0.5f);
            two->play();
        } else if (&finished == two.get()) {
            beep->play();
        }
    };
    double start = core::now();
    ASSERT_TRUE(one->prepareToPlay());
    ASSERT_TRUE(one->play());
    EXPECT_TRUE(device::AudioSession::shared().isActive());
    runUntilEvents(*listener, 3);

    EXPECT_EQ(listener->taken(),
              (std::vector<std::string>{"finish one.wav ok", "finish two.wav ok", "finish beep.mp3 ok"}));
    EXPECT_TRUE(listener->finishedOffMain);
    auto clips = device::AudioOutput::playedClips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(fs::path(clips[0].path).filename(), "one.wav");
    EXPECT_NEAR(clips[0].start - start, 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(clips[0].duration, 0.5);
    EXPECT_EQ(fs::path(clips[1].path).filename(), "two.wav");
    // Each start is the sum of the clips before it: two.wav begins at 0.5, and beep.mp3 at 0.5 +
    // 0.25 = 0.75.
    EXPECT_NEAR(clips[1].start - start, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(clips[1].volume, 0.5f);
    EXPECT_EQ(fs::path(clips[2].path).filename(), "beep.mp3");
    EXPECT_NEAR(clips[2].start - start, 0.75, 1e-6);
    EXPECT_FALSE(beep->isPlaying());
}

TEST_F(AudioTest, ReleasedOrStoppedPlayersDoNotFinish) {
    auto listener = std::make_shared<Listener>();
    auto kept = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
    auto dropped = device::AudioPlayer::createWithContentsOfFile((dir / "two.wav").string());
    kept->setDelegate(listener);
    dropped->setDelegate(listener);
    kept->play();
    dropped->play();
    // Lets go of the test's only reference while the clip is still playing; the other player is
    // kept but stopped, so both ways of ending early are covered.
    dropped.reset();
    kept->stop();
    // Longer than both clips (0.5 s and 0.25 s), so a finish that was still scheduled would fall
    // due here.
    core::RunLoop::main().runFor(1.0);
    core::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(listener->taken().empty());
}

TEST_F(AudioTest, InterruptionPausesAndEndLetsThePlayerRestart) {
    auto& session = device::AudioSession::shared();
    session.setCategory(device::AudioSession::Category::Playback);
    session.setMixWithOthers(true);
    auto listener = std::make_shared<Listener>();
    auto one = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
    one->setDelegate(listener);
    double start = core::now();
    one->play();
    core::RunLoop::main().runFor(0.2);
    session.beginInterruption();
    EXPECT_FALSE(one->isPlaying());
    // During the interruption neither the player nor the session can be started again, and the
    // session has to give a reason.
    EXPECT_FALSE(one->play());
    std::string error;
    EXPECT_FALSE(session.setActive(true, &error));
    EXPECT_FALSE(error.empty());
    core::RunLoop::main().runFor(1.0); // paused: no finish
    session.endInterruption();
    ASSERT_TRUE(one->play()); // what the delegate does on the end of an interruption
    runUntilEvents(*listener, 3);

    EXPECT_EQ(listener->taken(),
              (std::vector<std::string>{"begin interruption", "end interruption", "finish one.wav ok"}));
    auto clips = device::AudioOutput::playedClips();
    ASSERT_EQ(clips.size(), 2u);
    // The clip played for 0.2 s and was held for 1.0 s, so the second entry starts at 1.2 and
    // covers the remaining 0.5 - 0.2 = 0.3 s. Each start has its own entry, hence two clips for
    // one finish.
    EXPECT_NEAR(clips[1].start - start, 1.2, 1e-6);
    EXPECT_NEAR(clips[1].duration, 0.3, 1e-6); // the rest of the clip
    EXPECT_EQ(session.category(), device::AudioSession::Category::Playback);
    EXPECT_TRUE(session.mixWithOthers());
}

TEST_F(AudioTest, InitializeReportsTheSessionStatus) {
    auto& session = device::AudioSession::shared();
    EXPECT_EQ(session.initialize(), 0);
    session.setInitializeStatusForTesting(-50);
    EXPECT_EQ(session.initialize(), -50);
    // A volume above the range is held at 1.0, while 0.25 is kept as given.
    device::MusicPlayer::setVolume(1.5f);
    EXPECT_FLOAT_EQ(device::MusicPlayer::volume(), 1.0f);
    device::MusicPlayer::setVolume(0.25f);
    EXPECT_FLOAT_EQ(device::MusicPlayer::volume(), 0.25f);
    // The volume belongs to no object of this test, so it is set back to full for whatever runs
    // later.
    device::MusicPlayer::setVolume(1.0f);
}

// A sound card whose opening waits until the test answers, as one does whose library waits on
// it; it notes what it is asked to do once open. An opening the test never answers gives up
// after testsupport's bound, so that a test that fails ends.
class HeldDevice : public device::audio::Device {
public:
    bool open(std::string* why) override {
        // The wait releases this lock, so the test can call asked, calls and answer while the
        // opening is held.
        std::unique_lock lock(_mutex);
        _asked = true;
        // The condition is checked before waiting, so an answer given ahead of the opening lets it
        // return at once; the refused case below relies on that.
        const bool answered = _changed.wait_for(lock, std::chrono::duration<double>(testsupport::kWaitBound),
                                                [&] { return _answer.has_value(); });
        if (!answered) _gaveUp = true;
        if (!answered || !*_answer) *why = "no audio device (the test keeps it shut)";
        return answered && *_answer;
    }
    void answer(bool opened) {
        std::lock_guard lock(_mutex);
        // Only the first answer counts; later ones change nothing.
        if (!_answer) _answer = opened;
        _changed.notify_all();
    }
    bool asked() const {
        std::lock_guard lock(_mutex);
        return _asked;
    }
    // The opening waited for the test's answer in vain.
    bool gaveUp() const {
        std::lock_guard lock(_mutex);
        return _gaveUp;
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    int play(const std::string& path, float) override {
        std::lock_guard lock(_mutex);
        _calls.push_back("play " + fs::path(path).filename().string());
        // Every clip gets the same channel, so the calls that follow can be compared as fixed text
        // such as "pause 7".
        return 7;
    }
    void pause(int channel) override { note("pause", channel); }
    void resume(int channel) override { note("resume", channel); }
    void halt(int channel, const std::string&) override { note("halt", channel); }
    void setVolume(int channel, float) override { note("volume", channel); }

private:
    void note(const std::string& what, int channel) {
        std::lock_guard lock(_mutex);
        _calls.push_back(what + " " + std::to_string(channel));
    }
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _asked = false;
    bool _gaveUp = false;
    std::optional<bool> _answer;
    std::vector<std::string> _calls;
};

// The window asks for the device at its launch. While the device's library waits, every call
// of the players, on the main thread and on the threads that finish clips, goes on at once:
// the clips are logged, as nobody hears them. Once the device opens, the clips go to it.
TEST_F(AudioTest, PlayersGoOnWhileTheDeviceOpensAndUseItOnceOpen) {
    auto held = std::make_shared<HeldDevice>();
    // The bound is far longer than the test, so no line about a late device can appear and the
    // check for "did not open" at the end holds.
    device::audio::useDeviceForTesting(held, std::chrono::hours(1));
    core::LogCapture log;
    device::AudioOutput::setDefaultMode(device::AudioOutput::Mode::Device);
    // From here on the opening is known to be under way and stuck, so the calls below really meet
    // a waiting device.
    ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return held->asked(); }, "the device to be opened"));

    auto listener = std::make_shared<Listener>();
    auto one = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
    auto two = device::AudioPlayer::createWithContentsOfFile((dir / "two.wav").string());
    one->setDelegate(listener);
    two->setDelegate(listener);
    listener->onFinish = [&](device::AudioPlayer& finished) {
        if (&finished == one.get()) two->play();
    };
    ASSERT_TRUE(one->play());
    EXPECT_EQ(device::AudioOutput::mode(), device::AudioOutput::Mode::Recording);
    runUntilEvents(*listener, 2);
    EXPECT_EQ(listener->taken(), (std::vector<std::string>{"finish one.wav ok", "finish two.wav ok"}));
    EXPECT_TRUE(log.contains("one.wav at ")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("two.wav at ")) << ::testing::PrintToString(log.lines());
    one->play();
    one->pause();
    one->stop();
    // Had a player call waited for the opening, nothing could have answered meanwhile, and the
    // device would have given up.
    EXPECT_FALSE(held->gaveUp()) << "a player waited for the device to open";
    EXPECT_TRUE(held->calls().empty());

    held->answer(true);
    // The answer only wakes the opening; the output changes mode some time later, so playing at
    // once could still go to the log.
    ASSERT_TRUE(testsupport::waitWithoutTurning(
        [] { return device::AudioOutput::mode() == device::AudioOutput::Mode::Device; },
        "the device to open"));
    const size_t linesBefore = log.lines().size();
    ASSERT_TRUE(two->play());
    // Shorter than the 0.25 s clip, so it is still playing when paused. The second play then
    // resumes channel 7 instead of starting a new one, and stop halts it.
    core::RunLoop::main().runFor(0.1);
    two->pause();
    two->play();
    two->stop();
    EXPECT_EQ(held->calls(), (std::vector<std::string>{"play two.wav", "pause 7", "resume 7", "halt 7"}));
    EXPECT_EQ(log.lines().size(), linesBefore) << "a clip heard is not logged";
    EXPECT_FALSE(log.contains("Audio: no audio device"));
    EXPECT_FALSE(log.contains("did not open"));
}

// A device whose library answers no, and one that has not opened within its bound: a line says
// so once, and the clips are logged as nobody hears them. The late one is taken up when it opens
// after all; when its library refuses it after all, a line tells why, and the clips are logged
// still. (The bound is the one real time here, kept short; the opening itself is held by the
// test.)
TEST_F(AudioTest, ADeviceThatCannotOpenOrIsLateLogsItsClips) {
    struct Case {
        const char* name;
        std::optional<bool> answer; // given at once; none: held past the bound, then `later`
        std::chrono::duration<double> bound;
        const char* line;
        // Read only when no answer is given at the start: true opens the late device, false
        // refuses it.
        bool later = false;
    };
    const Case cases[] = {
        {"refused", false, std::chrono::hours(1),
         "Audio: no audio device (the test keeps it shut); clips are only logged"},
        {"late", std::nullopt, std::chrono::milliseconds(50),
         "Audio: the audio device did not open within 0.05 seconds; clips are only logged", true},
        {"refused late", std::nullopt, std::chrono::milliseconds(50),
         "Audio: the audio device did not open within 0.05 seconds; clips are only logged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<HeldDevice>();
        device::audio::useDeviceForTesting(held, c.bound);
        // Made anew for each case, before the device is asked for, so the line counts below cover
        // this case alone.
        core::LogCapture log;
        if (c.answer) held->answer(*c.answer);
        device::AudioOutput::setDefaultMode(device::AudioOutput::Mode::Device);
        ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return log.contains(c.line); }, c.line))
            << ::testing::PrintToString(log.lines());

        auto one = device::AudioPlayer::createWithContentsOfFile((dir / "one.wav").string());
        ASSERT_TRUE(one->play());
        one->stop();
        EXPECT_EQ(device::AudioOutput::mode(), device::AudioOutput::Mode::Recording);
        EXPECT_TRUE(log.contains("one.wav at ")) << ::testing::PrintToString(log.lines());
        if (c.answer) continue;

        held->answer(c.later);
        if (!c.later) {
            // The line has a measured time in its middle, which differs from run to run, so its
            // beginning and its end are checked separately.
            const std::string refused = "Audio: no audio device (the test keeps it shut), ";
            ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return log.contains(refused); }, refused))
                << ::testing::PrintToString(log.lines());
            EXPECT_TRUE(log.contains(" s after it was asked for; clips are only logged"))
                << ::testing::PrintToString(log.lines());
            ASSERT_TRUE(one->play());
            one->stop();
            EXPECT_EQ(device::AudioOutput::mode(), device::AudioOutput::Mode::Recording);
            EXPECT_TRUE(held->calls().empty());
            // The four lines are the late notice, the first clip, the refusal and the second clip.
            EXPECT_EQ(log.lines().size(), 4u) << ::testing::PrintToString(log.lines());
            continue;
        }
        ASSERT_TRUE(testsupport::waitWithoutTurning(
            [] { return device::AudioOutput::mode() == device::AudioOutput::Mode::Device; },
            "the late device to be taken up"));
        EXPECT_TRUE(log.contains("Audio: the audio device opened after all"))
            << ::testing::PrintToString(log.lines());
        ASSERT_TRUE(one->play());
        one->stop();
        EXPECT_EQ(held->calls(), (std::vector<std::string>{"play one.wav", "halt 7"}));
        // Three lines: the late notice, the first clip and the late opening. The second clip went
        // to the device, so it adds none.
        EXPECT_EQ(log.lines().size(), 3u) << ::testing::PrintToString(log.lines());
    }
}

} // namespace

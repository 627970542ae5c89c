#pragma once
#include <optional>
#include <string>

// One voice: a speaker in one language whose recorded word clips form a voice pack, a
// folder with one MP3 file per word.
class Voice {
public:
    // The newest pack version, the same for every voice.
    static int currentMaxVersion() { return 3; }

    // The pack folder: "vfb/<systemName>" inside the application package for a built-in
    // voice, "<documents>/vfb/<systemName>" for a downloaded one.
    std::string path() const;
    // Where downloaded voices keep their folders ("<documents>/vfb").
    static std::string downloadsFolder();
    // Full path of a word's clip: "beep" is the package's own beep for every voice; a
    // built-in voice answers only for clips its package folder holds; a downloaded voice
    // answers its pack folder's file whether or not it is there yet.
    std::optional<std::string> soundFilePathForText(const std::string& text) const;

    int voiceId() const { return _voiceId; }
    void setVoiceId(int value) { _voiceId = value; }
    const std::string& name() const { return _name; }
    void setName(std::string value) { _name = std::move(value); }
    const std::string& systemName() const { return _systemName; }
    void setSystemName(std::string value) { _systemName = std::move(value); }
    bool isBuiltIn() const { return _isBuiltIn; }
    void setIsBuiltIn(bool value) { _isBuiltIn = value; }
    bool isAvailableLocally() const { return _isAvailableLocally; }
    void setIsAvailableLocally(bool value) { _isAvailableLocally = value; }
    // 0 English, 1 German, 2 Spanish, 3 Italian, 4 French.
    int language() const { return _language; }
    void setLanguage(int value) { _language = value; }
    int version() const { return _version; }
    void setVersion(int value) { _version = value; }

private:
    int _voiceId = 0;
    std::string _name;
    std::string _systemName;
    bool _isBuiltIn = false;
    bool _isAvailableLocally = false;
    int _language = 0;
    int _version = 0;
};

/*
 * Builds the steps of a spoken phrase; the number variants turn the number into decimal text and
 * go through the text factory, so they yield clip steps.
 */
#include "AudioCommand.h"

std::shared_ptr<AudioCommand> AudioCommand::audioCommandAsPause() {
    return std::make_shared<AudioCommand>();
}

std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithAudioText(std::string text) {
    return std::make_shared<AudioCommand>(std::move(text));
}

// Not limited to one digit: 21 gives "21".
std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithOneDigetNumber(int n) {
    return audioCommandWithAudioText(std::to_string(n));
}

std::shared_ptr<AudioCommand> AudioCommand::audioCommandWithOneDigetNumberAndNextWordGender(int n,
                                                                                            int gender) {
    return audioCommandWithAudioText(std::to_string(n) + (gender == 1 ? "e" : ""));
}

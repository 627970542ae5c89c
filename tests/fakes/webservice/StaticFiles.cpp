// Files the fake serves outside the web service's calls: the pictures that the service's
// answers point to (badges, avatars), fetched by the image loader like any web address.
#include "fakes/webservice/FakeWebService.h"

namespace fakews {

void FakeWebService::putFile(const std::string& path, std::string bytes, std::string contentType) {
    std::lock_guard lock(_mutex);
    Answer answer;
    answer.status = 200;
    answer.body = std::move(bytes);
    answer.contentType = std::move(contentType);
    for (auto& [existing, file] : _files) {
        if (existing == path) {
            file = std::move(answer);
            return;
        }
    }
    _files.emplace_back(path, std::move(answer));
}

void FakeWebService::removeFile(const std::string& path) {
    std::lock_guard lock(_mutex);
    std::erase_if(_files, [&](const auto& file) { return file.first == path; });
}

std::optional<Answer> FakeWebService::fileAnswer(const std::string& path) const {
    std::lock_guard lock(_mutex);
    for (const auto& [existing, file] : _files)
        if (existing == path) return file;
    return std::nullopt;
}

std::string FakeWebService::fileURL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

} // namespace fakews

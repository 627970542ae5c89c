#pragma once
// Readers of request bodies and queries as the fakes of the social peers receive them:
// application/x-www-form-urlencoded pairs and multipart/form-data parts.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakesocial {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string percentDecode(std::string_view text, bool plusIsBlank);
// RFC 3986 unreserved characters stay, everything else is %XX (upper case).
std::string percentEncode(std::string_view text);
Pairs parseForm(std::string_view text);
const std::string* find(const Pairs& pairs, const std::string& name);

struct FormPart {
    std::string name;
    std::optional<std::string> fileName;
    std::string contentType;
    std::string data;
};
// The parts of a multipart/form-data body; none when the body does not follow the boundary
// of the Content-Type value.
std::optional<std::vector<FormPart>> parseMultipart(const std::string& contentType, std::string_view body);

} // namespace fakesocial

#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using namespace zvnetwork_detail;

namespace {

// The id is the only link between the workout and the service's copy of it: a value that
// the lenient reading would turn into some number (true as 1, "12abc" as 12, 12.7 as 12) would
// tie the workout to a session that is not its own, so anything but a plain positive whole
// number reads as no id.
int64_t sessionIdOf(const core::Value& value) {
    switch (value.type()) {
    case core::Value::Type::Integer:
        return std::max<int64_t>(*value.asInt(), 0);
    case core::Value::Type::Double: {
        const double number = *value.asDouble();
        // Whole numbers a double holds exactly.
        if (!(number > 0 && number <= 9007199254740992.0) || std::floor(number) != number) return 0;
        return static_cast<int64_t>(number);
    }
    case core::Value::Type::String: {
        const std::string& text = *value.asString();
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
        int64_t id = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
        return error == std::errc() && end == text.data() + text.size() ? id : 0;
    }
    default:
        return 0;
    }
}

} // namespace

ZVNUploadSessionSuccessResponse::ZVNUploadSessionSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    const core::Dictionary* dictionary = answer(this->responseDictionary());
    if (has(dictionary, "runSessionId")) _globalSessionId = sessionIdOf(at(dictionary, "runSessionId"));
}

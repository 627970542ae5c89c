#pragma once
#include <string>

// An argument written in function form, "name(argument)".
struct ZVStyleSheetArgumentValue {
    std::string fullArgumentString;
    std::string methodName;
    std::string methodArgument;
};

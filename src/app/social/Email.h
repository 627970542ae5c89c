#pragma once
#include <string>

// A composed share or invitation mail: its subject and its HTML body.
struct Email {
    std::string subject;
    std::string body;
};

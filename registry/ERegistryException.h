#pragma once

#include <stdexcept>
#include <string>

// Raised by TRegistry when the store cannot create a key, set a value, give
// back a value or save a pass's changes; the message names the key path or
// value name as the caller passed it.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const std::string& message) : std::runtime_error(message) {}
};

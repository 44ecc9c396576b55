#pragma once

// Sets or unsets one environment variable for the life of the object and restores
// its earlier state afterwards.

#include <optional>
#include <string>
#include <utility>

#include <orvane/core/Platform.h>

namespace orvane::test {

class ScopedVariable {
public:
    ScopedVariable(std::string name, std::optional<std::string> value)
        : name_(std::move(name)),
          previous_(platform::environmentVariable(name_))
    {
        apply(value);
    }
    ~ScopedVariable() { apply(previous_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void apply(const std::optional<std::string>& value)
    {
        if (value) {
            platform::setEnvironmentVariable(name_, *value);
        } else {
            platform::unsetEnvironmentVariable(name_);
        }
    }
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace orvane::test

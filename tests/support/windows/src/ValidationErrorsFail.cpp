// For programs whose tests draw with the Khronos validation layer on: an error it
// reports (logged on "Vulkan" at error level, possibly on a driver thread) fails the
// running test.

#include <memory>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>

namespace orvane::app {
namespace {

class ValidationFailureSink final : public LogSink {
public:
    void write(const LogMessage& message) override
    {
        if (message.level >= LogLevel::Error && message.category == "Vulkan") {
            ADD_FAILURE() << "Vulkan validation error: " << message.text;
        }
    }
};

class ValidationFailureEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { Logger::instance().addSink(sink_); }
    void TearDown() override { Logger::instance().removeSink(sink_); }

private:
    std::shared_ptr<ValidationFailureSink> sink_ = std::make_shared<ValidationFailureSink>();
};

[[maybe_unused]] const ::testing::Environment* const kValidationFailureEnvironment =
    ::testing::AddGlobalTestEnvironment(new ValidationFailureEnvironment);

} // namespace
} // namespace orvane::app

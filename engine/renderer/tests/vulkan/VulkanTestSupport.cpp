/*
 * Hooks a log sink into the test program so that a validation error logged during a test becomes a
 * test failure, and builds the instance and device the GPU tests run on. A global environment adds
 * the sink before the first test and removes it after the last. Live ExpectedValidationErrors
 * objects raise a counter in that sink, which diverts messages into a list; one mutex guards both.
 */
#include "VulkanTestSupport.h"

#include <exception>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/rhi/VulkanHppDispatcher.h>

namespace orvane::rhi::test {
namespace {

// The debug messenger logs validation errors on "Vulkan" at error level, possibly on
// a driver thread; gtest records failures from any thread.
class ValidationErrorSink final : public LogSink {
public:
    void write(const LogMessage& message) override
    {
        if (message.level < LogLevel::Error || message.category != "Vulkan") {
            return;
        }
        std::lock_guard lock(mutex);
        if (expecting > 0) {
            expected.push_back(message.text);
            return;
        }
        ADD_FAILURE() << "Vulkan validation error: " << message.text;
    }

    std::mutex mutex;
    // A count rather than a flag, so with two objects alive, destroying one leaves 1 and
    // collecting goes on.
    int expecting = 0;
    std::vector<std::string> expected;
};

std::shared_ptr<ValidationErrorSink>& sink()
{
    static auto instance = std::make_shared<ValidationErrorSink>();
    return instance;
}

class ValidationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { Logger::instance().addSink(sink()); }
    void TearDown() override { Logger::instance().removeSink(sink()); }
};

// Runs during static initialisation, ahead of RUN_ALL_TESTS; googletest takes ownership of the
// object and deletes it.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ValidationEnvironment);

} // namespace

ExpectedValidationErrors::ExpectedValidationErrors()
{
    std::lock_guard lock(sink()->mutex);
    ++sink()->expecting;
    // The list is shared, so each new object starts it empty, even while another is alive.
    sink()->expected.clear();
}

ExpectedValidationErrors::~ExpectedValidationErrors()
{
    std::lock_guard lock(sink()->mutex);
    --sink()->expecting;
}

std::vector<std::string> ExpectedValidationErrors::messages() const
{
    std::lock_guard lock(sink()->mutex);
    // The copy is made under the lock, so a driver thread may append while the caller reads its
    // own.
    return sink()->expected;
}

std::unique_ptr<Instance> makeValidatedInstance(InstanceConfig config)
{
    config.validation = true;
    auto instance = std::make_unique<Instance>(config);
    // Without debug utils there is no messenger, and validation errors would never reach the sink.
    if (!instance->validationEnabled() || !instance->debugUtilsEnabled()) {
        ADD_FAILURE() << "the Khronos validation layer and VK_EXT_debug_utils must be installed for the GPU tests";
        return nullptr;
    }
    return instance;
}

std::unique_ptr<Device> makeDevice(const Instance& instance, DeviceSelection selection)
{
    try {
        return std::make_unique<Device>(instance, selection);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "no Vulkan device for the GPU tests (lavapipe is expected): " << e.what();
        return nullptr;
    }
}

void GpuTest::SetUp()
{
    instance = makeValidatedInstance();
    // A fatal failure here leaves SetUp before the null pointer is dereferenced, and googletest
    // skips the test body but still runs TearDown.
    ASSERT_TRUE(instance);
    device = makeDevice(*instance);
    ASSERT_TRUE(device);
    initVulkanHppDispatcher(instance->handle(), device->handle());
}

void GpuTest::TearDown()
{
    device.reset();
    instance.reset();
}

} // namespace orvane::rhi::test

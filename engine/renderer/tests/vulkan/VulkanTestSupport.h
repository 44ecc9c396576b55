#pragma once

// What every GPU test of the renderer shares: validation-layer errors fail the
// running test (for the whole test program), instances come with validation on, and
// a test that finds no Vulkan device fails instead of being skipped.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>

namespace orvane::rhi::test {

// While one lives, error-level "Vulkan" messages are collected here instead of
// failing the test: for tests that provoke a validation error on purpose.
class ExpectedValidationErrors {
public:
    ExpectedValidationErrors();
    ~ExpectedValidationErrors();
    ExpectedValidationErrors(const ExpectedValidationErrors&) = delete;
    ExpectedValidationErrors& operator=(const ExpectedValidationErrors&) = delete;

    std::vector<std::string> messages() const;
};

// An instance with the validation layer and its messenger; records a failure and
// returns null when the layer is not installed.
std::unique_ptr<Instance> makeValidatedInstance(InstanceConfig config = {});

// A device on the instance; records a failure and returns null when none can be made.
std::unique_ptr<Device> makeDevice(const Instance& instance, DeviceSelection selection = {});

// A validated instance and a device on the best GPU, with Vulkan-Hpp's dispatcher
// set up for them, so tests can drive the device through vulkan.hpp.
class GpuTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Instance> instance;
    std::unique_ptr<Device> device;
};

} // namespace orvane::rhi::test

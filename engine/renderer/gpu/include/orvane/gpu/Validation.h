#pragma once

// A checking layer over a device of the rendering layer, for development builds
// (the render context installs it when validation is requested). The returned
// device passes every call on to `device`, except that command lists it creates
// first check each call against what the list has seen: a call on a list that is
// not open, a draw without a graphics state, a graphics state whose framebuffer or
// binding sets do not fit its pipeline, an indexed draw without an index buffer,
// push constants larger than the pipeline's block. Its own creation calls check
// that binding sets fill their layouts. A refused call is reported as an error
// through the device's message callback and not passed on, so the layer below
// never records it. Objects other than the device and its command lists are the
// inner device's own and may be used with either.
//
// The layer holds a reference to `device`. Thread-safe as the device is; one
// command list is used by one thread at a time.

#include <orvane/gpu/Device.h>
#include <orvane/gpu/Export.h>

namespace orvane::gpu {

ORVANE_GPU_API DeviceRef createValidationLayer(IDevice* device);

} // namespace orvane::gpu

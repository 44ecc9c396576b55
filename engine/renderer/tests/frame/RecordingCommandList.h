#pragma once

// A command list that records nothing on a GPU but the names of the calls made on it,
// in order, with their graphics states, push blocks and draw arguments, and whether
// it is open: for tests of the order in which the render graph and the passes
// record, and of the graph's parallel splits without a device. Closing a list that is
// not open is logged as "close while closed". One thread per list, as with real lists.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <orvane/gpu/CommandList.h>

namespace orvane::render::test {

class RecordingCommandList final : public gpu::ICommandList {
public:
    static gpu::RefCountPtr<RecordingCommandList> make(bool open = true);

    std::vector<std::string> calls;
    bool isOpen = false;
    // Every graphics state set, the 32-bit words of every push-constant block, and the
    // arguments of every draw (indexed or not), in call order.
    std::vector<gpu::GraphicsState> graphicsStates;
    std::vector<std::vector<std::uint32_t>> pushWords;
    std::vector<gpu::DrawArguments> drawArguments;

    std::uint32_t addRef() override { return ++refs_; }
    std::uint32_t release() override;

    void open() override;
    void close() override;
    void clearTextureFloat(gpu::ITexture*, gpu::TextureSubresourceSet, const gpu::Color&) override;
    void clearDepthStencilTexture(gpu::ITexture*, gpu::TextureSubresourceSet, bool clearDepth, float depth,
                                  bool clearStencil, std::uint8_t) override;
    void writeBuffer(gpu::IBuffer*, const void*, std::size_t, std::uint64_t) override { log("writeBuffer"); }
    void writeTexture(gpu::ITexture*, std::uint32_t, std::uint32_t, const void*, std::size_t, std::size_t) override
    {
        log("writeTexture");
    }
    void copyBuffer(gpu::IBuffer*, std::uint64_t, gpu::IBuffer*, std::uint64_t, std::uint64_t) override
    {
        log("copyBuffer");
    }
    void copyTexture(gpu::ITexture*, const gpu::TextureSlice&, gpu::ITexture*, const gpu::TextureSlice&) override
    {
        log("copyTexture");
    }
    void blitTexture(gpu::ITexture*, const gpu::TextureSlice&, gpu::ITexture*, const gpu::TextureSlice&) override
    {
        log("blitTexture");
    }
    void copyTexture(gpu::IStagingTexture*, const gpu::TextureSlice&, gpu::ITexture*, const gpu::TextureSlice&) override
    {
        log("copyTexture");
    }
    void copyTexture(gpu::ITexture*, const gpu::TextureSlice&, gpu::IStagingTexture*, const gpu::TextureSlice&) override
    {
        log("copyTexture");
    }
    void setTextureState(gpu::ITexture*, gpu::TextureSubresourceSet, gpu::ResourceStates) override
    {
        log("setTextureState");
    }
    void setBufferState(gpu::IBuffer*, gpu::ResourceStates) override { log("setBufferState"); }
    void beginTrackingTextureState(gpu::ITexture*, gpu::TextureSubresourceSet, gpu::ResourceStates) override
    {
        log("beginTrackingTextureState");
    }
    void beginTrackingBufferState(gpu::IBuffer*, gpu::ResourceStates) override { log("beginTrackingBufferState"); }
    void commitBarriers() override { log("commitBarriers"); }
    gpu::ResourceStates getTextureSubresourceState(gpu::ITexture*, std::uint32_t, std::uint32_t) override
    {
        return gpu::ResourceStates::Unknown;
    }
    gpu::ResourceStates getBufferState(gpu::IBuffer*) override { return gpu::ResourceStates::Unknown; }
    void setGraphicsState(const gpu::GraphicsState& state) override;
    void setPushConstants(const void* data, std::size_t size) override;
    void draw(const gpu::DrawArguments& arguments) override;
    void drawIndexed(const gpu::DrawArguments& arguments) override;
    void beginTimerQuery(gpu::ITimerQuery*) override { log("beginTimerQuery"); }
    void endTimerQuery(gpu::ITimerQuery*) override { log("endTimerQuery"); }
    void beginMarker(const char* name) override { log(std::string("marker ") + name); }
    void endMarker() override { log("endMarker"); }
    const gpu::CommandListParameters& getDesc() const override { return params_; }
    gpu::IDevice* getDevice() override { return nullptr; }

private:
    RecordingCommandList() = default;
    void log(std::string call) { calls.push_back(std::move(call)); }

    std::atomic<std::uint32_t> refs_{0};
    gpu::CommandListParameters params_;
};

} // namespace orvane::render::test

/*
 * A fake command list that appends the name of each recorded call to a log and copies the
 * arguments a test inspects into vectors beside it. The log holds the order across calls, while
 * each vector holds its own kind only, so the n-th "setPushConstants" in the log matches the n-th
 * entry of pushWords.
 */
#include "RecordingCommandList.h"

#include <cstring>

namespace orvane::render::test {

gpu::RefCountPtr<RecordingCommandList> RecordingCommandList::make(bool open)
{
    gpu::RefCountPtr<RecordingCommandList> list(new RecordingCommandList());
    list->isOpen = open;
    return list;
}

std::uint32_t RecordingCommandList::release()
{
    // The decremented value is kept rather than read again, so when several threads let go at once
    // exactly one sees 0 and deletes.
    const std::uint32_t left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

void RecordingCommandList::open()
{
    log("open");
    isOpen = true;
}

void RecordingCommandList::close()
{
    log(isOpen ? "close" : "close while closed");
    isOpen = false;
}

void RecordingCommandList::clearTextureFloat(gpu::ITexture*, gpu::TextureSubresourceSet, const gpu::Color&)
{
    log("clearTextureFloat");
}

void RecordingCommandList::clearDepthStencilTexture(gpu::ITexture*, gpu::TextureSubresourceSet, bool clearDepth,
                                                    float depth, bool clearStencil, std::uint8_t)
{
    log("clearDepthStencilTexture depth=" + std::to_string(clearDepth) + " value=" + std::to_string(depth) +
        " stencil=" + std::to_string(clearStencil));
}

void RecordingCommandList::setGraphicsState(const gpu::GraphicsState& state)
{
    log("setGraphicsState");
    graphicsStates.push_back(state);
}

void RecordingCommandList::setPushConstants(const void* data, std::size_t size)
{
    log("setPushConstants");
    // Whole words only: a block of 10 bytes gives 2 words, and its last 2 bytes are dropped.
    std::vector<std::uint32_t> words(size / sizeof(std::uint32_t));
    std::memcpy(words.data(), data, words.size() * sizeof(std::uint32_t));
    pushWords.push_back(std::move(words));
}

void RecordingCommandList::draw(const gpu::DrawArguments& arguments)
{
    log("draw");
    drawArguments.push_back(arguments);
}

void RecordingCommandList::drawIndexed(const gpu::DrawArguments& arguments)
{
    log("drawIndexed");
    drawArguments.push_back(arguments);
}

} // namespace orvane::render::test

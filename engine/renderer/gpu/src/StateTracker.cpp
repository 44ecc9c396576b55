/*
 * Follows the state of each texture and buffer through one command list and collects the barriers
 * its uses need. A require call looks up or creates the tracked state, queues a barrier if the
 * change needs one, and then stores the new state. Queued barriers are merged per resource until
 * clearBarriers drops them, while the tracked states carry on. The resources are held by plain
 * pointer, so they must outlive their tracking, which ends at reset.
 */
#include "StateTracker.h"

#include <algorithm>
#include <utility>

namespace orvane::gpu {
namespace {

constexpr ResourceStates kWriteStates = ResourceStates::UnorderedAccess | ResourceStates::RenderTarget |
                                        ResourceStates::DepthWrite | ResourceStates::CopyDest |
                                        ResourceStates::ResolveDest;

// A write that follows a write in the same state still needs an execution and memory
// dependency: without one a GPU may run or make visible the two in either order.
// Reads in the same state need nothing.
bool needsBarrier(ResourceStates before, ResourceStates after)
{
    // Testing only `after` for write bits is enough, because the second half matters only when
    // both states are equal. RenderTarget to RenderTarget gives true, an unchanged read state
    // gives false.
    return before != after || (after & kWriteStates) != ResourceStates::Unknown;
}

std::uint32_t subresourceCount(const TextureDesc& desc)
{
    return desc.mipLevels * desc.arraySize;
}

const std::string& nameOf(const std::string* name)
{
    static const std::string kUnnamed = "(unnamed)";
    return name != nullptr && !name->empty() ? *name : kUnnamed;
}

} // namespace

StateTracker::StateTracker(std::function<void(const std::string&)> report) : report_(std::move(report)) {}

// Finds the texture's entry or creates it on first sight. The error for a missing known state is
// reported once per recording, since later calls find the entry; `quiet` suppresses it for callers
// that are about to declare the state themselves.
StateTracker::TextureState& StateTracker::trackTexture(TextureStateExtension& texture, bool quiet)
{
    auto found = textures_.find(&texture);
    if (found != textures_.end()) {
        return found->second;
    }
    TextureState state;
    if (texture.desc.keepInitialState) {
        state.whole = texture.desc.initialState;
    } else if (!quiet) {
        report_("texture '" + nameOf(&texture.desc.debugName) +
                "' is used in a command list without a known state: create it with keepInitialState or call "
                "beginTrackingTextureState first");
    }
    // The atomic exchange lets exactly one tracker win the claim, even when lists are recorded on
    // several threads. The winner starts at Unknown in place of initialState; the others keep the
    // state chosen above.
    if (texture.undefinedBeforeFirstUse && !texture.firstUseClaimed.exchange(true)) {
        state.whole = ResourceStates::Unknown;
        claimedFirstUses_.push_back(&texture);
    }
    textureOrder_.push_back(&texture);
    // References to unordered_map elements survive later insertions, so callers may hold this one
    // while other resources are tracked; reset ends its validity.
    return textures_.emplace(&texture, std::move(state)).first->second;
}

ResourceStates& StateTracker::trackBuffer(BufferStateExtension& buffer, bool quiet)
{
    auto found = buffers_.find(&buffer);
    if (found != buffers_.end()) {
        return found->second;
    }
    ResourceStates state = ResourceStates::Unknown;
    if (buffer.keepInitialState) {
        state = buffer.initialState;
    } else if (!quiet) {
        report_("buffer '" + nameOf(buffer.debugName) +
                "' is used in a command list without a known state: create it with keepInitialState or call "
                "beginTrackingBufferState first");
    }
    bufferOrder_.push_back(&buffer);
    return buffers_.emplace(&buffer, state).first->second;
}

// Declares a state without queuing a barrier: the caller vouches that the subresources are already
// in it.
void StateTracker::beginTrackingTexture(TextureStateExtension& texture, TextureSubresourceSet subresources,
                                        ResourceStates state)
{
    const TextureDesc& desc = texture.desc;
    const TextureSubresourceSet set = subresources.resolve(desc);
    TextureState& tracked = trackTexture(texture, true);
    if (set.empty()) {
        return;
    }
    if (set.isEntireTexture(desc)) {
        tracked = TextureState{state, {}, true};
        return;
    }
    // A partial change needs one state per subresource, so the shared state is first copied to all
    // of them; those outside the set keep it.
    if (tracked.uniform) {
        tracked.subresources.assign(subresourceCount(desc), tracked.whole);
        tracked.uniform = false;
    }
    for (std::uint32_t slice = set.baseArraySlice; slice < set.baseArraySlice + set.numArraySlices; ++slice) {
        for (std::uint32_t mip = set.baseMipLevel; mip < set.baseMipLevel + set.numMipLevels; ++mip) {
            // Mips of one slice lie next to each other: with 4 mip levels, mip 1 of slice 2 is
            // entry 1 + 2 * 4 = 9.
            tracked.subresources[mip + slice * desc.mipLevels] = state;
        }
    }
}

void StateTracker::beginTrackingBuffer(BufferStateExtension& buffer, ResourceStates state)
{
    trackBuffer(buffer, true) = state;
}

void StateTracker::requireTexture(TextureStateExtension& texture, TextureSubresourceSet subresources,
                                  ResourceStates state)
{
    const TextureDesc& desc = texture.desc;
    const TextureSubresourceSet set = subresources.resolve(desc);
    if (set.empty()) {
        return;
    }
    TextureState& tracked = trackTexture(texture, false);
    // One barrier can cover the whole texture only while all subresources share a state, because a
    // barrier carries a single `before`. It is queued ahead of the assignment, which overwrites
    // that value.
    if (tracked.uniform && set.isEntireTexture(desc)) {
        if (needsBarrier(tracked.whole, state)) {
            addTextureBarrier({&texture, true, 0, 0, tracked.whole, state});
            tracked.whole = state;
        }
        return;
    }
    if (tracked.uniform) {
        tracked.subresources.assign(subresourceCount(desc), tracked.whole);
        tracked.uniform = false;
    }
    for (std::uint32_t slice = set.baseArraySlice; slice < set.baseArraySlice + set.numArraySlices; ++slice) {
        for (std::uint32_t mip = set.baseMipLevel; mip < set.baseMipLevel + set.numMipLevels; ++mip) {
            ResourceStates& current = tracked.subresources[mip + slice * desc.mipLevels];
            if (needsBarrier(current, state)) {
                addTextureBarrier({&texture, false, mip, slice, current, state});
                current = state;
            }
        }
    }
    // Falls back to one shared state once all entries agree, so the next whole-texture change
    // takes the short path again. The list is not empty here, since an empty set returned earlier.
    const auto& all = tracked.subresources;
    if (std::all_of(all.begin(), all.end(), [&](ResourceStates s) { return s == all.front(); })) {
        tracked = TextureState{all.front(), {}, true};
    }
}

void StateTracker::requireBuffer(BufferStateExtension& buffer, ResourceStates state)
{
    ResourceStates& current = trackBuffer(buffer, false);
    if (!needsBarrier(current, state)) {
        return;
    }
    // At most one barrier per buffer is pending: A to B followed by B to C becomes A to C. If the
    // chain returns to A, it is dropped when A is a read state and kept when A is a write state.
    auto pending = std::find_if(bufferBarriers_.begin(), bufferBarriers_.end(),
                                [&](const BufferBarrier& barrier) { return barrier.buffer == &buffer; });
    if (pending == bufferBarriers_.end()) {
        bufferBarriers_.push_back({&buffer, current, state});
    } else {
        pending->after = state;
        if (!needsBarrier(pending->before, pending->after)) {
            bufferBarriers_.erase(pending);
        }
    }
    current = state;
}

// Barriers still pending for one texture are merged, so one commit never holds two
// barriers for one subresource: a later barrier keeps the earlier one's "before".
void StateTracker::addTextureBarrier(TextureBarrier barrier)
{
    TextureBarrier* pendingEntire = nullptr;
    bool pendingSubresources = false;
    for (TextureBarrier& existing : textureBarriers_) {
        if (existing.texture == barrier.texture) {
            if (existing.entireTexture) {
                pendingEntire = &existing;
            } else {
                pendingSubresources = true;
            }
        }
    }
    if (pendingEntire == nullptr && !pendingSubresources) {
        textureBarriers_.push_back(barrier);
        return;
    }
    if (barrier.entireTexture && pendingEntire != nullptr) {
        pendingEntire->after = barrier.after;
        if (!needsBarrier(pendingEntire->before, pendingEntire->after)) {
            textureBarriers_.erase(textureBarriers_.begin() + (pendingEntire - textureBarriers_.data()));
        }
        return;
    }
    // From here on the two barriers differ in extent, so everything is brought down to single
    // subresources. With mip 0 pending from RenderTarget to CopyDest and mip 1 already in
    // CopyDest, a whole-texture change to UnorderedAccess leaves RenderTarget to UnorderedAccess
    // for mip 0 and CopyDest to UnorderedAccess for mip 1.
    expandEntireBarrier(barrier.texture);
    if (!barrier.entireTexture) {
        mergeSubresourceBarrier(barrier);
        return;
    }
    const TextureDesc& desc = barrier.texture->desc;
    for (std::uint32_t slice = 0; slice < desc.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
            mergeSubresourceBarrier({barrier.texture, false, mip, slice, barrier.before, barrier.after});
        }
    }
}

// Expects that no whole-texture barrier is pending for this texture. The search ignores
// entireTexture, and such a barrier, stored with mip 0 and slice 0, would be mistaken for that
// subresource; expandEntireBarrier has to run first.
void StateTracker::mergeSubresourceBarrier(TextureBarrier barrier)
{
    auto pending = std::find_if(textureBarriers_.begin(), textureBarriers_.end(), [&](const TextureBarrier& existing) {
        return existing.texture == barrier.texture && existing.mipLevel == barrier.mipLevel &&
               existing.arraySlice == barrier.arraySlice;
    });
    if (pending == textureBarriers_.end()) {
        textureBarriers_.push_back(barrier);
        return;
    }
    pending->after = barrier.after;
    if (!needsBarrier(pending->before, pending->after)) {
        textureBarriers_.erase(pending);
    }
}

void StateTracker::expandEntireBarrier(TextureStateExtension* texture)
{
    auto entire = std::find_if(textureBarriers_.begin(), textureBarriers_.end(), [&](const TextureBarrier& barrier) {
        return barrier.texture == texture && barrier.entireTexture;
    });
    if (entire == textureBarriers_.end()) {
        return;
    }
    // Copied because the erase and the insertions below invalidate the iterator.
    const TextureBarrier whole = *entire;
    textureBarriers_.erase(entire);
    for (std::uint32_t slice = 0; slice < texture->desc.arraySize; ++slice) {
        for (std::uint32_t mip = 0; mip < texture->desc.mipLevels; ++mip) {
            textureBarriers_.push_back({texture, false, mip, slice, whole.before, whole.after});
        }
    }
}

ResourceStates StateTracker::textureState(const TextureStateExtension& texture, std::uint32_t arraySlice,
                                          std::uint32_t mipLevel) const
{
    // The cast only makes a key of the map's pointer type; the texture is not modified.
    auto found = textures_.find(const_cast<TextureStateExtension*>(&texture));
    if (found == textures_.end() || mipLevel >= texture.desc.mipLevels || arraySlice >= texture.desc.arraySize) {
        return ResourceStates::Unknown;
    }
    const TextureState& tracked = found->second;
    return tracked.uniform ? tracked.whole : tracked.subresources[mipLevel + arraySlice * texture.desc.mipLevels];
}

ResourceStates StateTracker::bufferState(const BufferStateExtension& buffer) const
{
    auto found = buffers_.find(const_cast<BufferStateExtension*>(&buffer));
    return found == buffers_.end() ? ResourceStates::Unknown : found->second;
}

void StateTracker::restoreInitialStates()
{
    // Returning to the state a resource is already in needs no barrier, not even for
    // a write state: no write follows.
    for (TextureStateExtension* texture : textureOrder_) {
        const TextureDesc& desc = texture->desc;
        if (!desc.keepInitialState || desc.initialState == ResourceStates::Unknown) {
            continue;
        }
        // A copy, because requireTexture changes the tracked entry during the loop below and
        // empties its subresource list as soon as all states agree.
        const TextureState tracked = textures_[texture];
        if (tracked.uniform) {
            if (tracked.whole != desc.initialState) {
                requireTexture(*texture, AllSubresources, desc.initialState);
            }
            continue;
        }
        for (std::uint32_t slice = 0; slice < desc.arraySize; ++slice) {
            for (std::uint32_t mip = 0; mip < desc.mipLevels; ++mip) {
                if (tracked.subresources[mip + slice * desc.mipLevels] != desc.initialState) {
                    requireTexture(*texture, TextureSubresourceSet(mip, 1, slice, 1), desc.initialState);
                }
            }
        }
    }
    for (BufferStateExtension* buffer : bufferOrder_) {
        if (buffer->keepInitialState && buffer->initialState != ResourceStates::Unknown &&
            buffers_[buffer] != buffer->initialState) {
            requireBuffer(*buffer, buffer->initialState);
        }
    }
}

// For use once the pending barriers have been recorded. Tracked states stay, so later barriers
// start from where these ended.
void StateTracker::clearBarriers()
{
    textureBarriers_.clear();
    bufferBarriers_.clear();
}

// Leaves firstUseClaimed set in the textures and only forgets which ones were claimed. A discarded
// recording must therefore call releaseFirstUseClaims before this, or there is nothing left to
// give back.
void StateTracker::reset()
{
    textures_.clear();
    buffers_.clear();
    textureOrder_.clear();
    bufferOrder_.clear();
    claimedFirstUses_.clear();
    clearBarriers();
}

void StateTracker::releaseFirstUseClaims()
{
    for (TextureStateExtension* texture : claimedFirstUses_) {
        texture->firstUseClaimed.store(false);
    }
    claimedFirstUses_.clear();
}

} // namespace orvane::gpu

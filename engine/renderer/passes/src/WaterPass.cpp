#include <orvane/passes/WaterPass.h>

#include <utility>

namespace orvane::render {

std::uint32_t addWaterPass(RenderGraph& graph, ObjectDrawPassInputs inputs)
{
    return addObjectDrawPass(graph, "Water", std::move(inputs));
}

} // namespace orvane::render

#include <orvane/passes/DecalPass.h>

#include <utility>

namespace orvane::render {

std::uint32_t addDecalPass(RenderGraph& graph, ObjectDrawPassInputs inputs)
{
    return addObjectDrawPass(graph, "Decals", std::move(inputs));
}

} // namespace orvane::render

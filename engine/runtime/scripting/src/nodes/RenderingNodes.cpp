#include <string>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

void runSetColor(Exec& exec)
{
    const Floats3 color = floatsOf(exec.vec(2));
    ask(exec, &script::EngineApi::setColor, 0, exec.entity(1), color.data());
}

// An empty path gives the mesh its own material back; the engine refuses, with a
// warning, anything that is not a ".omat" file.
void runSetMaterial(Exec& exec)
{
    const std::string material = exec.text(2);
    ask(exec, &script::EngineApi::setMaterial, 0, exec.entity(1), material.c_str());
}

} // namespace

void appendRenderingNodes(std::vector<NodeDef>& library)
{
    library.push_back(action("render.setColor", "Set Color", "Rendering", "Sets the Mesh Renderer's base colour.",
                             {entityPin("entity"), vec3Pin("color", "1,1,1")}, {}, runSetColor));
    library.push_back(
        action("render.setMaterial", "Set Material", "Rendering", "Switches to a .omat material (empty: own).",
               {entityPin("entity"), stringPin("material", "Content/Materials/", PinHint::asset)}, {}, runSetMaterial));
}

} // namespace orvane::visual

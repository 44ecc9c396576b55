// Calls into each deliverable and its areas through the deliverable's one shared library.
#include <orvane/collab/Panel.h>
#include <orvane/collab/Session.h>
#include <orvane/editor/Context.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/fixdevice/Device.h>
#include <orvane/fixlayer/Layer.h>
#include <orvane/fixture/Fixture.h>
#include <orvane/frame/Frame.h>
#include <orvane/panels/Panel.h>
#include <orvane/passes/Pass.h>
#include <orvane/render/Renderer.h>
#include <orvane/runtime/Service.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/script/Runner.h>
#include <orvane/widgets/Widget.h>

// Exits with 0 when all fifteen values match, else with 1.
int main()
{
    // A value is an area's own constant plus the values of the areas it calls: simulationValue()
    // is 3000 + 207 + 7 = 3214, where 207 is runnerValue()'s 200 + 7. Changing one constant
    // therefore also changes the numbers expected of the areas above it. The && chain stops at the
    // first mismatch, so the calls after it are not made.
    const bool ok = orvane::fixdevice::deviceValue() == 10 && orvane::fixlayer::layerValue() == 111 &&
                    orvane::fixture::fixtureValue() == 1111 && orvane::render::frameValue() == 2 &&
                    orvane::render::passValue() == 22 && orvane::render::rendererValue() == 122 &&
                    orvane::serviceValue() == 7 && orvane::script::runnerValue() == 207 &&
                    orvane::simulationValue() == 3214 && orvane::editor::contextValue() == 4 &&
                    orvane::editor::widgetValue() == 44 && orvane::editor::panelValue() == 448 &&
                    orvane::editor::editorWindowValue() == 5448 && orvane::collab::sessionValue() == 6 &&
                    orvane::collab::panelValue() == 66;
    return ok ? 0 : 1;
}

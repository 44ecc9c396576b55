// Measures the inspector and the material editor, offscreen:
//   - building the entity view of an entity with every built-in component (after a
//     structure change, old content deleted) against building as many rows of bare
//     number boxes in a QFormLayout (the previous form deleted);
//   - one value refresh of that view (it runs every 100 ms) against setting as many
//     bare boxes to their values with their signals blocked;
//   - one step of a material slider drag, which saves the whole file, against
//     saveMaterial of the same record alone.
// Both builds include the layout and polish the event loop does before the next paint.
// Goals: the build at most 2 times its peer; a refresh within 2 ms; a drag step at
// most 1.2 times a bare save.
//
// Usage: bench_inspector [runs per comparison, default 9]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTemporaryDir>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/MaterialAsset.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/InspectorPanel.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/MaterialEditor.h>

#include "RatioSummary.h"
#include "WidgetBench.h"

namespace orvane::bench {
namespace {

constexpr int kDragSteps = 50;

// Deletes what was scheduled for deletion and lays out and polishes what was built, as
// the event loop would before the next paint.
void settle()
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

std::unique_ptr<QWidget> bareForm(int rows)
{
    auto form = std::make_unique<QWidget>();
    auto* layout = new QFormLayout(form.get());
    for (int i = 0; i < rows; ++i) {
        auto* box = new QDoubleSpinBox();
        box->setRange(-1e9, 1e9);
        box->setValue(i);
        layout->addRow(new QLabel(QStringLiteral("Field %1").arg(i)), box);
    }
    form->resize(360, 800);
    form->show();
    return form;
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    preferOffscreenPlatform();
    QApplication application(argc, argv);
    const int runs = runsArgument(argc, argv, 9);
    std::vector<RatioLine> lines;

    // The entity view with every built-in component.
    Scene scene("Bench");
    const Entity entity = scene.createEntity("Everything");
    int fields = 0;
    for (const ComponentDesc& component : ComponentRegistry::builtin().components()) {
        if (!component.has(scene.registry(), entity)) {
            component.add(scene.registry(), entity);
        }
        fields += static_cast<int>(component.fields.size());
    }
    editor::EditorContext context;
    context.setScene(&scene, false);
    editor::InspectorPanel panel(context, {});
    panel.resize(360, 800);
    panel.show();
    context.select(scene.uuidOf(entity));
    settle();

    std::unique_ptr<QWidget> bare = bareForm(fields);
    const std::string rows = std::to_string(fields) + " rows";
    TurnTimes build = timeInTurns(
        rows + ": entity view build / bare number-box form", runs,
        [&] {
            return millisecondsOf([&] {
                context.notifyStructureChanged();
                settle();
            });
        },
        [&] {
            return millisecondsOf([&] {
                bare.reset();
                bare = bareForm(fields);
                settle();
            });
        });

    const QList<QDoubleSpinBox*> bareBoxes = bare->findChildren<QDoubleSpinBox*>();
    TurnTimes refresh = timeInTurns(
        rows + ": value refresh / bare boxes set quietly", runs,
        [&] { return millisecondsOf([&] { emit context.valuesChanged(nullptr); }); },
        [&] {
            return millisecondsOf([&] {
                for (QDoubleSpinBox* box : bareBoxes) {
                    const QSignalBlocker blocker(box);
                    box->setValue(box->value());
                }
            });
        });

    // A material slider drag: every step saves the file.
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / "Bench.omat";
    MaterialAsset record;
    if (!saveMaterial(record, file)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    AssetLibrary library(folder.path().toStdString());
    editor::MaterialEditor material(folder.path(), QString::fromStdString(file.string()), "Bench.omat", &library, {},
                                    nullptr);
    QSlider* metallic = material.findChildren<QSlider*>().front();
    int position = 0;
    TurnTimes drag = timeInTurns(
        std::to_string(kDragSteps) + " drag steps: material slider / saveMaterial alone", runs,
        [&] {
            return millisecondsOf([&] {
                for (int step = 0; step < kDragSteps; ++step) {
                    metallic->setValue(++position % 1000);
                }
            });
        },
        [&] {
            return millisecondsOf([&] {
                for (int step = 0; step < kDragSteps; ++step) {
                    record.metallic = static_cast<float>(++position % 1000) / 1000.0f;
                    (void)saveMaterial(record, file);
                }
            });
        });

    std::printf("%s: view build %.2f ms (bare form %.2f ms), refresh %.3f ms (bare %.3f ms), "
                "material drag %.0f saves/s (saveMaterial alone %.0f saves/s) (medians)\n",
                rows.c_str(), medianOf(build.ours), medianOf(build.peer), medianOf(refresh.ours),
                medianOf(refresh.peer), kDragSteps * 1000.0 / medianOf(drag.ours),
                kDragSteps * 1000.0 / medianOf(drag.peer));
    lines.push_back(std::move(build.line));
    lines.push_back(std::move(refresh.line));
    lines.push_back(std::move(drag.line));
    printRatioSummary(stdout, "inspector time / peer time per run (below 1: ours is faster):", lines);
    return 0;
}

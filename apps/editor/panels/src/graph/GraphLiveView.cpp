// The live view: while a game runs the open file, nodes glow after they run, links
// glow as execution or data passes, and output values show beside the nodes. The
// panel polls the file's run trace; nothing here changes the document.

#include <orvane/panels/GraphEditorPanel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include <QLabel>

#include <orvane/script/GraphTrace.h>
#include <orvane/script/NodeCatalogue.h>

#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

// Six polls of 100 ms: a trace not updated for 0.6 seconds counts as stopped.
constexpr std::int64_t kLiveFreshNs = 600'000'000;
constexpr double kGlowSteps = 30.0;
constexpr float kDataLinkGlow = 0.6f;

// Fades in a straight line over 30 steps: an age of 0 gives 1, 15 gives 0.5, and 30 or more gives
// 0. The min() keeps a step later than now from wrapping the unsigned difference; it counts as age
// 0.
float stepGlow(std::uint64_t now, std::uint64_t then)
{
    const std::uint64_t age = now - std::min(now, then);
    return static_cast<float>(std::clamp(1.0 - static_cast<double>(age) / kGlowSteps, 0.0, 1.0));
}

// A monotonic clock, so changes of the system time do not matter; updatedAt has to come from the
// same clock.
std::int64_t liveNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void GraphEditorPanel::refreshLive()
{
    // The shared pointer keeps the trace alive until this poll is done with it.
    const std::shared_ptr<visual::GraphTrace> trace = traceKey_.empty() ? nullptr : visual::trace::find(traceKey_);
    bool fresh = false;
    if (trace != nullptr) {
        // This lock ends with the block, before the trace is locked again below.
        const std::lock_guard lock(trace->mutex);
        fresh = liveNowNs() - trace->updatedAt < kLiveFreshNs;
    }
    if (!fresh) {
        // Only the first poll after a run clears the items; later ones have nothing left to do.
        if (!live_) {
            return;
        }
        live_ = false;
        liveLabel_->hide();
        for (const auto& [id, item] : nodes_) {
            item->setLive(0.0f, {});
        }
        for (const Link& link : links_) {
            if (link.item != nullptr) {
                link.item->setGlow(0.0f);
            }
        }
        return;
    }
    live_ = true;
    // Held to the end, so step, values and labels all belong to one state of the run.
    const std::lock_guard lock(trace->mutex);
    if (!trace->entityName.empty()) {
        liveLabel_->setText(tr("● Live: %1").arg(QString::fromStdString(trace->entityName)));
        liveLabel_->show();
    } else if (trace->entity != script::kNoEntity) {
        liveLabel_->setText(tr("● Live: entity #%1").arg(trace->entity));
        liveLabel_->show();
    } else {
        liveLabel_->hide(); // a trace without an owner names nobody
    }
    const std::uint64_t now = trace->step;
    for (const auto& [id, item] : nodes_) {
        std::map<int, QString> values;
        const int outputs = static_cast<int>(item->def().outputs.size());
        for (int k = 0; k < outputs; ++k) {
            // An output without a recorded value gets no entry, and so no badge.
            if (const auto it = trace->values.find({id, k}); it != trace->values.end()) {
                values.emplace(k, QString::fromStdString(it->second));
            }
        }
        const auto ran = trace->nodeSteps.find(id);
        item->setLive(ran == trace->nodeSteps.end() ? 0.0f : stepGlow(now, ran->second), std::move(values));
    }
    for (const Link& link : links_) {
        const GraphNodeItem* source = node(link.from);
        if (link.item == nullptr || source == nullptr) {
            continue;
        }
        const int k = source->def().outputIndex(link.fromPin);
        float glow = 0.0f;
        // The output's own firing decides first. A pin name not found gives a negative index,
        // which both branches reject.
        if (const auto fired = trace->firedSteps.find({link.from, k}); k >= 0 && fired != trace->firedSteps.end()) {
            glow = stepGlow(now, fired->second);
        } else if (const auto ran = trace->nodeSteps.find(link.from);
                   k >= 0 && ran != trace->nodeSteps.end() &&
                   source->def().outputs[static_cast<std::size_t>(k)].type != visual::PinType::exec) {
            // A data output without a firing follows its node's last run, but dimmer: 15 steps
            // later it glows at 0.3. An execution output that did not fire stays dark even though
            // its node ran.
            glow = kDataLinkGlow * stepGlow(now, ran->second);
        }
        link.item->setGlow(glow);
    }
}

QString GraphEditorPanel::liveValue(int nodeId, std::string_view pinName) const
{
    const GraphNodeItem* item = node(nodeId);
    if (item == nullptr) {
        return {};
    }
    const int k = item->def().outputIndex(pinName);
    // An unknown node, an unknown pin and an output without a value all give an empty text.
    return k < 0 ? QString() : item->value(k);
}

float GraphEditorPanel::nodeGlow(int nodeId) const
{
    const GraphNodeItem* item = node(nodeId);
    return item == nullptr ? 0.0f : item->glow();
}

} // namespace orvane::editor

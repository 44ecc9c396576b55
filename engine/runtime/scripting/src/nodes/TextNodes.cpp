/*
 * Defines the text nodes, which are pure: they have no flow pin, so inputs and outputs both count
 * from 0. Joining and number formatting work on the pin values alone, while translation asks the
 * engine to fill a fixed buffer.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "nodes/EngineCalls.h"
#include "nodes/NodeBuilders.h"

namespace orvane::visual {

namespace {

constexpr std::int64_t kMaxTextDecimals = 6;
// What "Translate" hands to the engine; the last byte is kept for the terminator.
constexpr int kTranslationBufferSize = 1024;

void runJoinText(Exec& exec)
{
    std::string joined = exec.text(0);
    joined += exec.text(1);
    exec.out(0, Value::ofString(std::move(joined)));
}

void runNumberToText(Exec& exec)
{
    const double value = exec.number(0);
    // Saturating first: a NaN or 1e300 from a link is still a defined count.
    const std::int64_t decimals = std::clamp<std::int64_t>(saturatingInt64(exec.number(1)), 0, kMaxTextDecimals);
    // Fixed notation: 3.14159 with 2 decimals gives "3.14". A request for 9 decimals is cut to 6,
    // and -1 becomes 0.
    exec.out(0, Value::ofString(fmt::format("{:.{}f}", value, static_cast<int>(decimals))));
}

void runTranslate(Exec& exec)
{
    std::string key = exec.text(0);
    std::array<char, kTranslationBufferSize> buffer{};
    const int length =
        ask(exec, &script::EngineApi::localize, -1, 0, key.c_str(), buffer.data(), kTranslationBufferSize);
    // With no translation to show, the key itself becomes the text.
    if (length < 0) {
        exec.out(0, Value::ofString(std::move(key)));
        return;
    }
    // The reported length may exceed what fits: 2000 is cut to 1023, so the copy stays inside the
    // buffer.
    exec.out(0, Value::ofString(std::string(buffer.data(),
                                            static_cast<std::size_t>(std::min(length, kTranslationBufferSize - 1)))));
}

} // namespace

void appendTextNodes(std::vector<NodeDef>& library)
{
    library.push_back(pureNode("text.concat", "Join Text", "Text", "Joins a and b.", {anyPin("a"), anyPin("b")},
                               {stringPin("text")}, runJoinText));
    library.push_back(pureNode("text.number", "Number To Text", "Text", "Formats a number with a number of decimals.",
                               {numberPin("value"), numberPin("decimals")}, {stringPin("text")}, runNumberToText));
    library.push_back(pureNode("text.translate", "Translate", "Text", "Localized text for a key (Localization/*.json).",
                               {stringPin("key")}, {stringPin("text")}, runTranslate));
}

} // namespace orvane::visual

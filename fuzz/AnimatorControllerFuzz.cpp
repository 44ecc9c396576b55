// Animator-controller text from outside: reading must give an error or a machine,
// never crash, and a machine that was read must survive being driven with every
// parameter set and the clip at its start, middle and end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/runtime/AnimatorStateMachine.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const auto document = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) {
        return 0;
    }
    auto machine = AnimatorStateMachine::parse(*document);
    if (!machine) {
        return 0;
    }
    for (const auto& transition : machine->transitions()) {
        for (const auto& condition : transition.conditions) {
            machine->setParameter(condition.parameter, AnimatorStateMachine::kTrigger, 1.0f);
        }
    }
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        const auto change = machine->update(t, t == 1.0f);
        if (change && change->state != machine->current()) {
            __builtin_trap();
        }
    }
    return 0;
}

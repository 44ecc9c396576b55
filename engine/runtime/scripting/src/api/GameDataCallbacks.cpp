// Slots over the game's own data: saved numbers and texts, and the localised texts
// with the choice of language.

#include <optional>
#include <string>

#include <orvane/runtime/Localization.h>
#include <orvane/runtime/SaveData.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

int save(void* user, int op, const char* key, const char* text, double number, char* out, int size,
         double* numberOut) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || context->saveData == nullptr) {
        return 0;
    }
    // The context is const here, but that does not extend to what its pointers refer to, so the
    // data can still be changed.
    SaveData& data = *context->saveData;
    // A null key is treated as an empty one instead of being refused, so the ops below never see a
    // null text.
    const std::string_view name = textOr(key, "");
    return guarded(0, [&] {
        switch (op) {
        case 0:
            data.setNumber(name, number);
            return 1;
        case 1: {
            const std::optional<double> saved = data.number(name);
            if (!saved) {
                return 0;
            }
            // numberOut may be null: the result then just tells whether a number is stored under
            // the key, and a missing number leaves numberOut untouched.
            if (numberOut != nullptr) {
                *numberOut = *saved;
            }
            return 1;
        }
        case 2:
            data.setText(name, textOr(text, ""));
            return 1;
        case 3: {
            const std::optional<std::string> saved = data.text(name);
            // -1 marks a missing text, because 0 is the length of a stored empty one. For a stored
            // "hello" and a size of 4, out receives "hel" and the result is 5, which tells the
            // caller to retry with at least 6 bytes.
            return saved ? copyOut(*saved, out, size) : -1;
        }
        case 4:
            return data.has(name) ? 1 : 0;
        case 5:
            data.erase(name);
            return 1;
        case 6:
            data.clear();
            return 1;
        default:
            return 0;
        }
    });
}

int localize(void* user, int op, const char* text, char* out, int size) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr) {
        // Op 0 reports failure as -1 since 0 is a valid text length; the other ops answer 0
        // without a context.
        return op == 0 ? -1 : 0;
    }
    const Localization* localization = context->localization;
    if (op == 0) {
        if (text == nullptr) {
            return -1;
        }
        // Without a localization the key itself is copied out, so a game with no language data
        // still shows a text.
        return guarded(-1,
                       [&] { return copyOut(localization == nullptr ? text : localization->text(text), out, size); });
    }
    if (op == 1) {
        // Both pointers are tested before the call, and a setLanguage that throws counts as a
        // refused language.
        return text != nullptr && localization != nullptr &&
                       guarded(false, [&] { return context->localization->setLanguage(text); })
                   ? 1
                   : 0;
    }
    if (localization == nullptr) {
        // Writes an empty text so that a caller who ignores the result does not read an unset
        // buffer.
        copyOut("", out, size);
        return 0;
    }
    return guarded(-1, [&] {
        if (op == 2) {
            return copyOut(localization->language(), out, size);
        }
        std::string joined;
        for (const std::string& code : localization->languages()) {
            // The separator goes in front of each code but the first: "en" and "de" become
            // "en,de". Any op other than 0, 1 and 2 ends up here.
            joined += joined.empty() ? code : "," + code;
        }
        return copyOut(joined, out, size);
    });
}

} // namespace orvane::script::callbacks

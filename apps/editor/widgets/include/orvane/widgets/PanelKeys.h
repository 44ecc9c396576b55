#pragma once

// The keys of a panel's own commands, and which command a key press asks for. A
// command's key is a fixed combination (Ctrl+D) or one of the platform's standard keys
// (Delete), which a platform may bind to several combinations: the X11 desktops bind
// Delete to Ctrl+D as well, an Emacs key meant for text fields. A combination the
// panel names for a command always means that command, never a standard key the
// platform happens to bind it to, so the panel's keys mean the same on every platform.
// Main thread only.

#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

#include <QKeyEvent>
#include <QKeySequence>

namespace orvane::editor {

template <typename Command>
class PanelKeys {
public:
    struct Binding {
        Command command;
        std::variant<QKeyCombination, QKeySequence::StandardKey> key;
    };

    PanelKeys(std::initializer_list<Binding> bindings) : bindings_(bindings) {}

    // The command `key` asks for, if any.
    std::optional<Command> commandOf(const QKeyEvent& key) const
    {
        const QKeyCombination pressed = key.keyCombination();
        for (const Binding& binding : bindings_) {
            if (const auto* fixed = std::get_if<QKeyCombination>(&binding.key); fixed != nullptr && *fixed == pressed) {
                return binding.command;
            }
        }
        for (const Binding& binding : bindings_) {
            if (const auto* standard = std::get_if<QKeySequence::StandardKey>(&binding.key);
                standard != nullptr && key.matches(*standard)) {
                return binding.command;
            }
        }
        return std::nullopt;
    }

private:
    std::vector<Binding> bindings_;
};

} // namespace orvane::editor

#pragma once

// The built-in pause menu of a running game, with a settings page. While it is open
// its owner (the player window) calls `draw` every frame: the menu lays itself out on
// the HUD canvas with the game UI's widgets, edits the settings in place and answers
// what the owner should do (stay, resume, quit). Texts come from the localisation
// ("menu.resume", ...) with English fallbacks.
//
// States: closed, main page, settings page. A page switch made by a button takes
// effect from the next frame. The menu never switches the language itself; the owner
// applies the edited settings. Nothing fails. Not thread-safe.

#include <cstdint>

#include <orvane/runtime/Export.h>
#include <orvane/runtime/Fwd.h>

namespace orvane {

class ORVANE_RUNTIME_API GameMenu {
public:
    enum class Action : std::int32_t {
        Stay = 0,   // nothing to do (not "None": X11 defines it as a macro)
        Resume = 1, // the menu has closed itself
        Quit = 2,   // the player asked to leave the game
    };

    GameMenu() = default;

    // Opens at the main page, or at the settings page.
    void open();
    void openSettings();
    bool isOpen() const { return open_; }
    // Closes without touching the page, so the next open or openSettings decides it.
    void close() { open_ = false; }
    bool onSettingsPage() const { return settingsPage_; }

    // On the settings page: back to the main page, Stay. Otherwise: closes, Resume.
    Action back();

    // One frame of the open menu (nothing at all when closed). Sets `changed` when it
    // edited `settings`; never clears it.
    Action draw(GameUi& ui, HudCanvas& hud, GameSettings& settings, const Localization& texts, bool& changed);

private:
    struct Layout; // the panel's rows at the canvas's scale

    Action drawMainPage(GameUi& ui, const Localization& texts, const Layout& layout);
    void drawSettingsPage(GameUi& ui, GameSettings& settings, const Localization& texts, const Layout& layout,
                          bool& changed);

    bool open_ = false;
    bool settingsPage_ = false;
};

} // namespace orvane

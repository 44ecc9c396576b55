/*
 * Draws the pause menu with its settings page and reports the player's choice. open() or
 * openSettings() shows it; draw() then lays out the panel, dims the screen and hands over to the
 * method for the current page. Widgets draw and report their use in the same call, so settings are
 * edited in place while the page is drawn, and `changed` tells the caller about it. open_ and
 * settingsPage_ carry the menu's state from one call to the next.
 */
#include <orvane/runtime/GameMenu.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <orvane/runtime/GameSettings.h>
#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Localization.h>

namespace orvane {
namespace {

constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 kDim{0.0f, 0.0f, 0.0f, 0.45f};

// Each language's own name, for a table that does not name its language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kLanguageNames{{
    {"en", "English"},
    {"pl", "Polski"},
    {"de", "Deutsch"},
    {"fr", "Fran\u00e7ais"},
    {"es", "Espa\u00f1ol"},
    {"it", "Italiano"},
    {"pt", "Portugu\u00eas"},
    {"cs", "\u010ce\u0161tina"},
    {"uk", "\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"},
    {"ru", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
    {"nl", "Nederlands"},
    {"sv", "Svenska"},
}};

// Indexed by GameSettings::quality, so the order matters: 0 is Low, 2 is High. A new level also
// needs the clamp in drawSettingsPage() and the range in GameSettings::load() widened.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kQualityTexts{{
    {"menu.quality.low", "Low"},
    {"menu.quality.medium", "Medium"},
    {"menu.quality.high", "High"},
}};

// An unknown code is returned as its own name. The result may thus view the argument, which has to
// outlive it.
std::string_view builtinLanguageName(std::string_view code)
{
    for (const auto& [known, name] : kLanguageNames) {
        if (known == code) {
            return name;
        }
    }
    return code;
}

// The loaded code after the current one, wrapping; the first when the current one is not loaded.
std::string nextLanguage(const std::vector<std::string>& codes, const std::string& current)
{
    const auto found = std::find(codes.begin(), codes.end(), current);
    if (found == codes.end() || found + 1 == codes.end()) {
        // front() needs at least one code; the caller asks only when there are two or more. With
        // "en" and "pl" loaded, "pl" wraps round to "en".
        return codes.front();
    }
    return *(found + 1);
}

std::string joined(std::string_view name, std::string_view value)
{
    std::string text(name);
    text += ": ";
    text += value;
    return text;
}

} // namespace

// Places the rows inside the panel, which is stored as x, y, width and height. The pitch is the
// row height plus one padding. At scale 1 that is 46 + 12 = 58, so row 2 starts 12 + 2 * 58 = 128
// below the panel's top.
struct GameMenu::Layout {
    glm::vec4 panel;
    float padding;
    float rowHeight;
    float pitch;

    glm::vec4 row(int index) const
    {
        return {panel.x + padding, panel.y + padding + static_cast<float>(index) * pitch, panel.z - 2.0f * padding,
                rowHeight};
    }
};

// Resets the page too, so a menu last closed on its settings page opens on the main one.
void GameMenu::open()
{
    open_ = true;
    settingsPage_ = false;
}

void GameMenu::openSettings()
{
    open_ = true;
    settingsPage_ = true;
}

// Goes one level up: from the settings page to the main page, and from there out of the menu. This
// also holds after openSettings(), where the first call leads to the main page and the second one
// closes.
GameMenu::Action GameMenu::back()
{
    if (settingsPage_) {
        settingsPage_ = false;
        return Action::Stay;
    }
    open_ = false;
    return Action::Resume;
}

GameMenu::Action GameMenu::draw(GameUi& ui, HudCanvas& hud, GameSettings& settings, const Localization& texts,
                                bool& changed)
{
    // A closed menu draws nothing and leaves the settings and `changed` alone.
    if (!open_) {
        return Action::Stay;
    }
    // Laid out for 720 lines and scaled up with the canvas, never below 3/4.
    const float scale = std::max(0.75f, hud.height / 720.0f);
    ui.style().fontSize = 22.0f * scale;

    const bool languageRow = texts.languages().size() >= 2;
    // Must match the rows the page methods use: 0 to 3 on the main page, 0 to 5 on the settings
    // page, and one more there for the language button. That button appears only when there is a
    // second language to switch to.
    const int rows = !settingsPage_ ? 4 : languageRow ? 7 : 6;
    const float padding = 12.0f * scale;
    const float rowHeight = 46.0f * scale;
    const float width = 420.0f * scale;
    // One padding goes above each row and one below the last. Four rows at scale 1 take 4 * 58 +
    // 12 = 244.
    const float height = static_cast<float>(rows) * (padding + rowHeight) + padding;
    const Layout layout{{(hud.width - width) * 0.5f, (hud.height - height) * 0.5f, width, height},
                        padding,
                        rowHeight,
                        padding + rowHeight};

    // Added before the panel and its rows, so that it darkens the game behind them and not the
    // menu itself.
    hud.addRect({0.0f, 0.0f}, {hud.width, hud.height}, kDim);
    ui.panel(layout.panel);

    if (!settingsPage_) {
        return drawMainPage(ui, texts, layout);
    }
    drawSettingsPage(ui, settings, texts, layout, changed);
    return Action::Stay;
}

GameMenu::Action GameMenu::drawMainPage(GameUi& ui, const Localization& texts, const Layout& layout)
{
    ui.label(texts.text("menu.paused", "Paused"), layout.row(0), HudCanvas::Align::Center, kWhite);
    if (ui.button(texts.text("menu.resume", "Resume"), layout.row(1))) {
        open_ = false;
        return Action::Resume;
    }
    // The new page shows from the next draw() on; this call still finishes the main page with its
    // Quit button.
    if (ui.button(texts.text("menu.settings", "Settings"), layout.row(2))) {
        settingsPage_ = true;
    }
    return ui.button(texts.text("menu.quit", "Quit"), layout.row(3)) ? Action::Quit : Action::Stay;
}

void GameMenu::drawSettingsPage(GameUi& ui, GameSettings& settings, const Localization& texts, const Layout& layout,
                                bool& changed)
{
    ui.label(texts.text("menu.settings", "Settings"), layout.row(0), HudCanvas::Align::Center, kWhite);

    // The slider works on a copy, so the setting and `changed` are touched only when it reports a
    // change.
    float volume = settings.masterVolume;
    if (ui.slider(texts.text("menu.volume", "Volume"), volume, 0.0f, 1.0f, layout.row(1))) {
        settings.masterVolume = volume;
        changed = true;
    }

    // A quality outside 0..2 is shown and cycled as its clamped value.
    const auto quality = static_cast<std::size_t>(std::clamp(settings.quality, 0, 2));
    const auto& [qualityKey, qualityFallback] = kQualityTexts[quality];
    if (ui.button(joined(texts.text("menu.quality", "Graphics"), texts.text(qualityKey, qualityFallback)),
                  layout.row(2))) {
        // Steps on from the clamped value and wraps after the last one. A stored 7 is shown as
        // High, and the next click gives (2 + 1) % 3 = 0, Low.
        settings.quality = static_cast<std::int32_t>((quality + 1) % kQualityTexts.size());
        changed = true;
    }

    // The checkbox only shows the value it is given and reports a click; the toggle happens here.
    if (ui.checkbox(texts.text("menu.fullscreen", "Fullscreen"), settings.fullscreen, layout.row(3))) {
        settings.fullscreen = !settings.fullscreen;
        changed = true;
    }
    if (ui.checkbox(texts.text("menu.vsync", "VSync"), settings.vsync, layout.row(4))) {
        settings.vsync = !settings.vsync;
        changed = true;
    }

    int row = 5;
    if (const std::vector<std::string> codes = texts.languages(); codes.size() >= 2) {
        const std::string_view name = texts.text("language.name", builtinLanguageName(texts.language()));
        if (ui.button(joined(texts.text("menu.language", "Language"), name), layout.row(row))) {
            // Only the setting is written. `texts` is const here, so the caller has to pass the
            // new code on to the Localization before the menu changes language.
            settings.language = nextLanguage(codes, texts.language());
            changed = true;
        }
        ++row;
    }

    // Takes row 6 below the language button, or row 5 when there is none, so the panel ends right
    // under it.
    if (ui.button(texts.text("menu.back", "Back"), layout.row(row))) {
        settingsPage_ = false;
    }
}

} // namespace orvane

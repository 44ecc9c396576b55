/*
 * Drives the pause menu headless: input goes in, one frame is drawn into a HudCanvas, and the
 * tests read the rectangles, texts, settings and returned action. The harness owns what the menu
 * needs and keeps it alive between frames, so focus, page and mouse state carry over. Rows are
 * addressed by number from the top of the panel, with the title as row 0, which ties the clicks to
 * the layout the metrics test checks. The menu edits the settings and raises a flag, but switching
 * the language or quitting is left to the caller.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/input/InputState.h>
#include <orvane/runtime/GameMenu.h>
#include <orvane/runtime/GameSettings.h>
#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Localization.h>

namespace orvane::runtime_tests {
namespace {

using Action = GameMenu::Action;

// The player window's side of the menu: one frame at a time, clicks made between frames.
struct MenuHarness {
    InputState input;
    HudCanvas hud;
    GameUi ui;
    GameMenu menu;
    GameSettings settings;
    Localization texts;
    // Tells whether the last frame edited the settings; frame() resets it, so it never carries
    // over from an earlier frame.
    bool changed = false;

    MenuHarness() { ui.beginStep(&input, &hud); } // the first step with input has no edges

    Action frame(GameUi::Navigation nav = {})
    {
        // The canvas is emptied first so that its contents are those of this frame alone, and
        // beginStep() has to come before draw() so the widgets see the new input.
        hud.clear();
        ui.beginStep(&input, &hud, nav);
        changed = false;
        return menu.draw(ui, hud, settings, texts, changed);
    }

    // Clicks the middle of row `index` of the panel as the last frame laid it out.
    Action clickRow(int index)
    {
        // This frame lays out the page that is current now, which may have changed since the last
        // draw. Its action is dropped; the caller gets the action and `changed` of the second
        // frame, the one that sees the click.
        frame();
        // The same scale as the menu's: one at a height of 720, never below 0.75.
        const float scale = std::max(0.75f, hud.height / 720.0f);
        // Rect 0 is the dimmed background and rect 1 the panel. A closed menu draws neither, so
        // at() throws.
        const HudCanvas::Rect& panel = hud.rects.at(1);
        // In unscaled units a row is 46 high, rows repeat every 58 and the padding is 12. The
        // middle of row 2 is therefore 12 + 116 + 23 = 151 below the panel's top.
        input.setMousePosition({panel.position.x + panel.size.x * 0.5f,
                                panel.position.y + scale * (12.0f + 58.0f * static_cast<float>(index) + 23.0f)});
        input.setMouseButton(MouseButton::Left, true);
        // Press and release both happen between two frames, so the button is already up when the
        // next step begins; the click must still count.
        input.setMouseButton(MouseButton::Left, false);
        return frame();
    }

    // Matches a whole text item, not a part of one: "Graphics" alone would not find "Graphics:
    // High".
    bool drewText(std::string_view text) const
    {
        return std::any_of(hud.texts.begin(), hud.texts.end(),
                           [&](const HudCanvas::Text& item) { return item.text == text; });
    }
};

// Installs empty tables, so the languages count as loaded while the menu keeps showing its
// built-in texts. The first code becomes current if none was before.
void loadLanguages(Localization& texts, const std::vector<std::string>& codes)
{
    for (const std::string& code : codes) {
        texts.setTexts(code, {});
    }
}

TEST(GameMenu, MetricsScaleWithTheCanvasHeight)
{
    struct Case {
        float width, height;
        float panelWidth, panelHeight, rowHeight, pitch, fontSize;
    };
    // Height alone sets the scale: 1080 / 720 = 1.5 gives a panel 420 * 1.5 = 630 wide. 300 / 720
    // is about 0.42 and is raised to 0.75, so the last row has the same sizes as the 540 one. The
    // panel height is four rows plus padding, 4 * 58 + 12 = 244 before scaling.
    const std::vector<Case> cases{
        {1920, 1080, 630, 366, 69, 87, 33},
        {1280, 720, 420, 244, 46, 58, 22},
        {960, 540, 315, 183, 34.5f, 43.5f, 16.5f},
        {640, 300, 315, 183, 34.5f, 43.5f, 16.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        MenuHarness h;
        h.hud.width = c.width;
        h.hud.height = c.height;
        h.menu.open();
        EXPECT_EQ(h.frame(), Action::Stay);

        ASSERT_EQ(h.hud.rects.size(), 5u); // dim, panel, three buttons
        const HudCanvas::Rect& dim = h.hud.rects[0];
        EXPECT_EQ(dim.position, glm::vec2(0.0f));
        EXPECT_EQ(dim.size, glm::vec2(c.width, c.height));
        EXPECT_EQ(dim.color, glm::vec4(0.0f, 0.0f, 0.0f, 0.45f));
        EXPECT_EQ(dim.order, 0u);

        const HudCanvas::Rect& panel = h.hud.rects[1];
        const glm::vec2 corner{(c.width - c.panelWidth) * 0.5f, (c.height - c.panelHeight) * 0.5f};
        EXPECT_FLOAT_EQ(panel.size.x, c.panelWidth);
        EXPECT_FLOAT_EQ(panel.size.y, c.panelHeight);
        EXPECT_FLOAT_EQ(panel.position.x, corner.x);
        EXPECT_FLOAT_EQ(panel.position.y, corner.y);

        // The gap between rows equals the panel's padding: 87 - 69 = 18 at scale 1.5.
        const float padding = c.pitch - c.rowHeight;
        const HudCanvas::Rect& resume = h.hud.rects[2];
        EXPECT_FLOAT_EQ(resume.position.x, corner.x + padding);
        // The first button sits one pitch further down because the title takes row 0.
        EXPECT_FLOAT_EQ(resume.position.y, corner.y + padding + c.pitch);
        EXPECT_FLOAT_EQ(resume.size.x, c.panelWidth - 2 * padding);
        EXPECT_FLOAT_EQ(resume.size.y, c.rowHeight);

        EXPECT_FLOAT_EQ(h.ui.style().fontSize, c.fontSize);
        ASSERT_FALSE(h.hud.texts.empty());
        EXPECT_EQ(h.hud.texts[0].text, "Paused");
        EXPECT_EQ(h.hud.texts[0].align, HudCanvas::Align::Center);
        EXPECT_EQ(h.hud.texts[0].color, glm::vec4(1.0f));
        EXPECT_FLOAT_EQ(h.hud.texts[0].size, c.fontSize);
    }
}

TEST(GameMenu, TheSettingsPageHasALanguageRowOnlyWithTwoLanguages)
{
    struct Case {
        std::vector<std::string> languages;
        float panelHeight;
        std::string languageText;
    };
    // Title, volume, graphics, fullscreen, vsync and back make six rows, 6 * 58 + 12 = 360. The
    // language row comes in before Back and makes it 418, which also moves Back from row 5 to row
    // 6.
    const std::vector<Case> cases{
        {{}, 6 * 58 + 12, ""},
        {{"en"}, 6 * 58 + 12, ""},
        {{"en", "fr"}, 7 * 58 + 12, "Language: English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages.size());
        MenuHarness h;
        loadLanguages(h.texts, c.languages);
        h.menu.openSettings();
        h.frame();
        EXPECT_FLOAT_EQ(h.hud.rects.at(1).size.y, c.panelHeight);
        EXPECT_TRUE(h.drewText("Back"));
        EXPECT_EQ(h.drewText("Language: English"), !c.languageText.empty());
    }
}

TEST(GameMenu, GraphicsCyclesLowMediumHighAndWraps)
{
    MenuHarness h;
    h.menu.openSettings();
    h.frame();
    EXPECT_TRUE(h.drewText("Graphics: High"));

    std::vector<int> qualities;
    // Quality starts at 2, so the first press wraps to 0 and the next two climb back to 2.
    for (int press = 0; press < 3; ++press) {
        EXPECT_EQ(h.clickRow(2), Action::Stay);
        EXPECT_TRUE(h.changed);
        qualities.push_back(h.settings.quality);
    }
    EXPECT_EQ(qualities, (std::vector<int>{0, 1, 2}));
    h.settings.quality = 0;
    h.frame();
    EXPECT_TRUE(h.drewText("Graphics: Low"));

    // A quality out of range is shown and cycled as its clamped value.
    h.settings.quality = 7;
    h.frame();
    EXPECT_TRUE(h.drewText("Graphics: High"));
    h.clickRow(2);
    EXPECT_EQ(h.settings.quality, 0);
}

TEST(GameMenu, LanguageSelectsTheNextLoadedCodeAndWraps)
{
    struct Case {
        std::string current;
        std::string shown;
        std::string selected;
    };
    // The cycle follows the sorted codes de, en, fr, not the order they are loaded in below, so
    // "fr" wraps round to "de".
    const std::vector<Case> cases{
        {"fr", "Language: Fran\u00e7ais", "de"},
        {"de", "Language: Deutsch", "en"},
        {"en", "Language: English", "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        MenuHarness h;
        loadLanguages(h.texts, {"fr", "de", "en"});
        ASSERT_TRUE(h.texts.setLanguage(c.current));
        h.menu.openSettings();
        h.frame();
        EXPECT_TRUE(h.drewText(c.shown));
        h.clickRow(5);
        EXPECT_TRUE(h.changed);
        EXPECT_EQ(h.settings.language, c.selected);
        // The menu leaves switching the language to its owner.
        EXPECT_EQ(h.texts.language(), c.current);
    }

    // A table that names its own language, and a code without a built-in name.
    MenuHarness h;
    // A "language.name" entry in the current table takes the place of the built-in name.
    h.texts.setTexts("de", {{"language.name", "Deutsch (DE)"}});
    h.texts.setTexts("xx", {});
    h.menu.openSettings();
    h.frame();
    EXPECT_TRUE(h.drewText("Language: Deutsch (DE)"));
    h.texts.setLanguage("xx");
    h.frame();
    EXPECT_TRUE(h.drewText("Language: xx"));
}

TEST(GameMenu, VolumeAndSwitchesEditTheSettings)
{
    MenuHarness h;
    h.menu.openSettings();
    h.frame();
    // Down is applied before left within one frame: the focus lands on the volume slider and the
    // same frame steps it from 1.0 to 0.95.
    h.frame(GameUi::Navigation{.down = true, .left = true}); // focus the slider and step it
    EXPECT_TRUE(h.changed);
    EXPECT_FLOAT_EQ(h.settings.masterVolume, 0.95f);
    h.frame(GameUi::Navigation{.right = true});
    EXPECT_TRUE(h.changed);
    EXPECT_FLOAT_EQ(h.settings.masterVolume, 1.0f);
    // A frame without input must not report a change, even though the slider still has the focus.
    h.frame();
    EXPECT_FALSE(h.changed);

    h.clickRow(3);
    EXPECT_TRUE(h.changed);
    EXPECT_TRUE(h.settings.fullscreen);
    h.clickRow(4);
    EXPECT_TRUE(h.changed);
    // Each switch flips its default: fullscreen starts off and vsync starts on.
    EXPECT_FALSE(h.settings.vsync);
}

TEST(GameMenu, ButtonsResumeQuitAndSwitchPages)
{
    MenuHarness h;
    h.menu.open();
    // Settings switches from the next frame; the rest of this one is still drawn.
    EXPECT_EQ(h.clickRow(2), Action::Stay);
    EXPECT_TRUE(h.menu.onSettingsPage());
    EXPECT_TRUE(h.drewText("Quit"));
    h.frame();
    EXPECT_TRUE(h.drewText("Volume"));

    // No languages are loaded here, so Back is row 5; with two it would be row 6.
    EXPECT_EQ(h.clickRow(5), Action::Stay); // Back
    EXPECT_FALSE(h.menu.onSettingsPage());
    EXPECT_TRUE(h.menu.isOpen());

    EXPECT_EQ(h.clickRow(3), Action::Quit);
    // Quit is only reported and the menu stays open, which is why the Resume row can still be
    // clicked next.
    EXPECT_TRUE(h.menu.isOpen());

    // Resume closes at once: the rows after it are not drawn.
    EXPECT_EQ(h.clickRow(1), Action::Resume);
    EXPECT_FALSE(h.menu.isOpen());
    EXPECT_FALSE(h.drewText("Quit"));
}

TEST(GameMenu, BackLeavesTheSettingsPageThenCloses)
{
    // No harness is needed: back(), open() and close() change the menu's state without a frame
    // being drawn.
    GameMenu menu;
    EXPECT_FALSE(menu.isOpen());
    menu.openSettings();
    EXPECT_EQ(menu.back(), Action::Stay);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_FALSE(menu.onSettingsPage());
    EXPECT_EQ(menu.back(), Action::Resume);
    EXPECT_FALSE(menu.isOpen());

    // close keeps the page; open and openSettings decide it.
    menu.openSettings();
    menu.close();
    EXPECT_TRUE(menu.onSettingsPage());
    menu.open();
    EXPECT_FALSE(menu.onSettingsPage());
}

TEST(GameMenu, AClosedMenuDrawsNothing)
{
    MenuHarness h;
    EXPECT_EQ(h.frame(), Action::Stay);
    EXPECT_TRUE(h.hud.empty());
    EXPECT_FALSE(h.changed);
}

TEST(GameMenu, TextsComeFromTheCurrentLanguageThenEnglishThenTheFallback)
{
    MenuHarness h;
    h.texts.setTexts("en", {{"menu.resume", "Continue"}});
    h.texts.setTexts("de", {{"menu.quit", "Beenden"}});
    ASSERT_TRUE(h.texts.setLanguage("de"));
    h.menu.open();
    h.frame();
    // Each text stops at a different stage: "Paused" is in neither table, "Continue" only in
    // English, "Beenden" in the current German one.
    EXPECT_TRUE(h.drewText("Paused"));
    EXPECT_TRUE(h.drewText("Continue"));
    EXPECT_TRUE(h.drewText("Beenden"));
}

} // namespace
} // namespace orvane::runtime_tests

#pragma once

// The one look of every window: the Fusion style, a dark palette, the UI font at
// 9.5 points and the style sheet, plus the icon set compiled into this library
// (":/icons/<name>.svg", the viewport badges under ":/icons/scene/").
//
// Widgets pick a variant of the look through dynamic properties, named below:
// `button->setProperty(theme::kAccent, true)`, or through their object names, which
// the style sheet (resources/theme/style.qss) keys its rules on. Set either before
// the widget is first shown, or call repolish after a change, as style sheets read
// them when they polish. What a widget paints itself takes its colours from the
// roles of theme::colour, so the style sheet and these roles are the only places a
// window's colours are written.
//
// apply, repolish and icon run on the GUI thread; icon never fails: a name without a
// file gives a null icon. The colour roles are constants.

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <orvane/appcommon/Export.h>

class QApplication;
class QWidget;

namespace orvane::app::theme {

// Push button: the blue call to action of a page (Create, Open, Install). In a dialog
// the button Return presses wears the same fill without it.
inline constexpr char kAccent[] = "accent";
// Push button: no frame or background until hovered.
inline constexpr char kFlat[] = "flat";
// Label: secondary text in grey.
inline constexpr char kMuted[] = "muted";
// Label: a page or dialog title, large and bright.
inline constexpr char kHeading[] = "heading";
// Label: a small grey upper-case caption over a group of fields.
inline constexpr char kSection[] = "section";
// Label: an error shown inside a form, in red.
inline constexpr char kError[] = "error";
// Label: a note that something went well, in green.
inline constexpr char kSuccess[] = "success";
// Label: a note that asks for care, in amber.
inline constexpr char kWarning[] = "warning";
// Spin box: narrow side padding, for boxes that share a row (a vector's X, Y and Z).
inline constexpr char kCompact[] = "compact";

// The size of the theme's small text (captions, paths, identifiers), in points; the
// style sheet writes the same size. Text meant to be read is never smaller on screen
// at 100 %.
inline constexpr double kSmallPointSize = 8.0;

// The colours of what widgets paint themselves. The style sheet writes the same
// values where both show one thing (kText is the sheet's text colour, kAccent its
// accent, kError the error label's red, kFocus and kFocusOnAccent its focus rings).
namespace colour {

// Surfaces, lines and text.
inline constexpr QColor kWindow{0x12, 0x13, 0x16};
inline constexpr QColor kSunken{0x14, 0x16, 0x1a};
inline constexpr QColor kRaised{0x22, 0x25, 0x2b};
inline constexpr QColor kBorder{0x2c, 0x30, 0x38};
inline constexpr QColor kBorderStrong{0x3a, 0x40, 0x4a};
inline constexpr QColor kShade{0x0a, 0x0c, 0x10}; // darkens pictures, with an alpha of its use
inline constexpr QColor kText{0xd7, 0xda, 0xe0};
inline constexpr QColor kTextBright{0xf0, 0xf2, 0xf5};
inline constexpr QColor kTextSoft{0xc9, 0xce, 0xd6};
inline constexpr QColor kTextMuted{0x8a, 0x90, 0x9c};
inline constexpr QColor kTextDim{0x7c, 0x84, 0x94};
inline constexpr QColor kTextFaint{0x6b, 0x71, 0x7c};
inline constexpr QColor kTextDisabled{0x5b, 0x61, 0x6c};
// Where text is typed or listed (fields, lists, bars) and its alternate rows.
inline constexpr QColor kField{0x16, 0x18, 0x1c};
inline constexpr QColor kFieldAlternate{0x1a, 0x1c, 0x21};
// The selected text, row or menu entry.
inline constexpr QColor kHighlight{0x2b, 0x4a, 0x80};

// The accent and the states.
inline constexpr QColor kAccent{0x4f, 0x8c, 0xff};
inline constexpr QColor kAccentBright{0x5b, 0x95, 0xff};
// The ring of the control that has the keyboard focus and of the button Enter
// presses, and the ring on a control filled with the accent, where kFocus would vanish.
inline constexpr QColor kFocus = kAccent;
inline constexpr QColor kFocusOnAccent = kTextBright;
inline constexpr QColor kError{0xec, 0x6a, 0x5e};
inline constexpr QColor kWarning{0xe8, 0xb8, 0x4a};
inline constexpr QColor kOnWarning{0x1e, 0x18, 0x0a}; // text on a kWarning fill
inline constexpr QColor kLive{0xff, 0xae, 0x3c};      // what a running game is doing right now
inline constexpr QColor kLiveLine{0xff, 0xd9, 0x99};  // a line the running game has just taken
inline constexpr QColor kLogDebug{0x7f, 0xa7, 0xc9};

// Visual-script graphs: the canvas, pins by value type, node headers by category
// and the colours a comment can take.
inline constexpr QColor kGraphGridMinor{0x1e, 0x20, 0x25};
inline constexpr QColor kGraphGridMajor{0x26, 0x29, 0x30};
inline constexpr QColor kGraphReroute{0x2a, 0x2d, 0x34};
inline constexpr QColor kGraphEmptyPin{0x20, 0x22, 0x27};
inline constexpr QColor kPinExec{0xf0, 0xf0, 0xf0};
inline constexpr QColor kPinNumber{0x7e, 0xd3, 0x21};
inline constexpr QColor kPinBoolean{0xe0, 0x4f, 0x4f};
inline constexpr QColor kPinVector{0xf5, 0xc2, 0x42};
inline constexpr QColor kPinText{0xe0, 0x6c, 0xd6};
inline constexpr QColor kPinEntity{0x4f, 0xb4, 0xff};
inline constexpr QColor kPinAny{0xa0, 0xa6, 0xb0};
inline constexpr QColor kNodeEvent{0xb0, 0x3a, 0x3a};
inline constexpr QColor kNodeFlow{0x5a, 0x5f, 0x6a};
inline constexpr QColor kNodeVariable{0x7a, 0x4a, 0xa8};
inline constexpr QColor kNodeMath{0x3a, 0x7a, 0x4a};
inline constexpr QColor kNodeEntity{0x2f, 0x5f, 0xa8};
inline constexpr QColor kNodeInput{0xa8, 0x6a, 0x2a};
inline constexpr QColor kNodeScreen{0x8a, 0x3a, 0x7a};
inline constexpr QColor kNodeOther{0x3a, 0x6a, 0x7a};
inline constexpr QColor kCommentGreen{0x3f, 0xa8, 0x5c};
inline constexpr QColor kCommentOrange{0xd9, 0x84, 0x2b};
inline constexpr QColor kCommentRed{0xc8, 0x45, 0x45};
inline constexpr QColor kCommentPurple{0x8a, 0x5c, 0xc8};
inline constexpr QColor kCommentGrey{0x70, 0x76, 0x82};

// Source code, by what the highlighter recognised.
inline constexpr QColor kCodeKeyword{0xc6, 0x78, 0xdd};
inline constexpr QColor kCodeType{0x56, 0xb6, 0xc2};
inline constexpr QColor kCodeInterface{0xe5, 0xc0, 0x7b};
inline constexpr QColor kCodeNumber{0xd1, 0x9a, 0x66};
inline constexpr QColor kCodeCall{0x61, 0xaf, 0xef};
inline constexpr QColor kCodePreprocessor{0xe0, 0x6c, 0x75};
inline constexpr QColor kCodeString{0x98, 0xc3, 0x79};
inline constexpr QColor kCodeComment{0x7f, 0x84, 0x8e};

// File pictures of the content browser: the page and the badge by kind of file.
inline constexpr QColor kPageOutline{0x9a, 0xa2, 0xb0};
inline constexpr QColor kPageFill{0xe9, 0xec, 0xf1};
inline constexpr QColor kPageFold{0xc4, 0xca, 0xd4};
inline constexpr QColor kPageLines{0xc8, 0xcd, 0xd6};
inline constexpr QColor kFileSource{0x4f, 0x86, 0xe8};
inline constexpr QColor kFileHeader{0x9b, 0x6b, 0xe3};
inline constexpr QColor kFileModel{0xe8, 0x8a, 0x3c};
inline constexpr QColor kFileImage{0x3f, 0xb6, 0x75};
inline constexpr QColor kFileHdr{0xe0, 0xb3, 0x3a};
inline constexpr QColor kFileAudio{0xe0, 0x5e, 0x9a};
inline constexpr QColor kFileScene{0x2f, 0xb3, 0xb3};
inline constexpr QColor kFilePrefab{0x3a, 0x9f, 0xd8};
inline constexpr QColor kFileMaterial{0xb5, 0x5c, 0xd6};
inline constexpr QColor kFileTimeline{0xe2, 0x6d, 0x4a};
inline constexpr QColor kFileData{0xc9, 0xa2, 0x27};
inline constexpr QColor kFileShader{0xd6, 0x4d, 0x4d};
inline constexpr QColor kFileOther{0x6c, 0x74, 0x82};

// The hub's project cards and welcome banner.
inline constexpr QColor kCardTop{0x1b, 0x1e, 0x25};
inline constexpr QColor kCardBottom{0x17, 0x1a, 0x20};
inline constexpr QColor kCardLiftedTop{0x23, 0x27, 0x30};
inline constexpr QColor kCardLiftedBottom{0x1d, 0x21, 0x29};
inline constexpr QColor kCardBorder{0x2a, 0x2e, 0x37};
inline constexpr QColor kCardPath{0x62, 0x69, 0x75};
inline constexpr QColor kBannerSkyTop{0x1b, 0x2a, 0x52};
inline constexpr QColor kBannerSkyMiddle{0x2b, 0x25, 0x5e};
inline constexpr QColor kBannerSkyBottom{0x12, 0x3a, 0x5a};
inline constexpr QColor kBannerGlowNear{0x7c, 0xc4, 0xff, 90};
inline constexpr QColor kBannerGlowFar{0x6f, 0x5b, 0xff, 80};

// A project without a picture: a gradient whose hue comes from the project's name
// (0 to 359), so cards tell projects apart; saturation and value keep it dark.
inline QColor placeholderFrom(int hue)
{
    return QColor::fromHsv(hue % 360, 120, 90);
}
inline QColor placeholderTo(int hue)
{
    return QColor::fromHsv((hue + 40) % 360, 140, 40);
}

// `colour` with another alpha (0 to 255).
inline QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// The colour `amount` of the way from `from` to `to` (0 gives `from`, 1 gives `to`).
inline QColor mixed(QColor from, QColor to, double amount)
{
    const auto part = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(
        static_cast<float>(part(from.redF(), to.redF())), static_cast<float>(part(from.greenF(), to.greenF())),
        static_cast<float>(part(from.blueF(), to.blueF())), static_cast<float>(part(from.alphaF(), to.alphaF())));
}

} // namespace colour

// Style, palette, font and style sheet of the whole application, in that order.
ORVANE_APPCOMMON_API void apply(QApplication& app);

// The UI font family to use from `installed`: the first preferred family present
// (exact, case-sensitive match), or an empty text to keep the default family.
ORVANE_APPCOMMON_API QString chooseFontFamily(const QStringList& installed);

// Polishes `widget` again after a property or object name the style sheet keys on
// has changed.
ORVANE_APPCOMMON_API void repolish(QWidget& widget);

// The icon ":/icons/<name>.svg"; a null icon when there is no such file.
ORVANE_APPCOMMON_API QIcon icon(const QString& name);

} // namespace orvane::app::theme

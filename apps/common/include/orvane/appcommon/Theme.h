#pragma once

// The one look of every window: the Fusion style, a dark palette, the UI font at
// 9.5 points and the style sheet, plus the icon set compiled into this library
// (":/icons/<name>.svg", the viewport badges under ":/icons/scene/").
//
// Widgets pick a variant of the look through dynamic properties, named below:
// `button->setProperty(theme::kAccent, true)`. Set them before the widget is first
// shown (or re-polish it), as style sheets read properties when they polish.
//
// apply and icon run on the GUI thread; icon never fails: a name without a file
// gives a null icon.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <orvane/appcommon/Export.h>

class QApplication;

namespace orvane::app::theme {

// Push button: the blue call to action of a form (OK, Create, Open).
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

// Style, palette, font and style sheet of the whole application, in that order.
ORVANE_APPCOMMON_API void apply(QApplication& app);

// The UI font family to use from `installed`: the first preferred family present
// (exact, case-sensitive match), or an empty text to keep the default family.
ORVANE_APPCOMMON_API QString chooseFontFamily(const QStringList& installed);

// The icon ":/icons/<name>.svg"; a null icon when there is no such file.
ORVANE_APPCOMMON_API QIcon icon(const QString& name);

} // namespace orvane::app::theme

/*
 * Gives the whole application its dark look and supplies icons from the compiled-in resources.
 * apply() sets the style, the palette, the font and the style sheet in turn; a missing preferred
 * font or sheet leaves the defaults in place instead of failing. repolish() and icon() serve
 * single widgets.
 */
#include <orvane/appcommon/Theme.h>

#include <array>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <orvane/core/Log.h>

namespace orvane::app::theme {
namespace {

// First match wins; none of them ships with every system.
constexpr std::array kPreferredFamilies{"Inter", "Inter Display", "Noto Sans", "Segoe UI", "Cantarell"};
constexpr double kFontPointSize = 9.5;
constexpr char kStyleSheetResource[] = ":/theme/style.qss";

QPalette darkPalette()
{
    const QColor light = colour::kText;
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, colour::kWindow},
        {QPalette::WindowText, light},
        {QPalette::Text, light},
        {QPalette::ButtonText, light},
        {QPalette::ToolTipText, light},
        {QPalette::Base, colour::kField},
        {QPalette::AlternateBase, colour::kFieldAlternate},
        {QPalette::Button, colour::kRaised},
        {QPalette::ToolTipBase, colour::kRaised},
        {QPalette::BrightText, Qt::white},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::Highlight, colour::kHighlight},
        {QPalette::Link, colour::kAccent},
        {QPalette::PlaceholderText, colour::kTextFaint},
    };
    QPalette palette;
    for (const auto& [role, colour] : roles) {
        palette.setColor(role, colour);
    }
    // setColor() without a group sets a role for every group, disabled included, so these
    // exceptions must come after the loop above.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        palette.setColor(QPalette::Disabled, role, colour::kTextDisabled);
    }
    return palette;
}

QString styleSheet()
{
    QFile file(QString::fromLatin1(kStyleSheetResource));
    if (!file.open(QIODevice::ReadOnly)) {
        // Only a broken build gets here: the sheet is compiled into this library.
        log::error("App", "the style sheet resource {} is missing", kStyleSheetResource);
        return {};
    }
    return QString::fromLatin1(file.readAll());
}

} // namespace

// The order of kPreferredFamilies decides, not that of `installed`: with "Cantarell" and "Noto
// Sans" installed, the result is "Noto Sans". Names must match in case; the result is empty when
// none is installed.
QString chooseFontFamily(const QStringList& installed)
{
    for (const char* family : kPreferredFamilies) {
        if (installed.contains(QLatin1String(family), Qt::CaseSensitive)) {
            return QString::fromLatin1(family);
        }
    }
    return {};
}

void apply(QApplication& app)
{
    // Fusion draws from the palette on every platform, whereas native styles may ignore parts of
    // it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());

    // Starting from the current font keeps the system's family when chooseFontFamily() finds none.
    QFont font = QApplication::font();
    if (const QString family = chooseFontFamily(QFontDatabase::families()); !family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPointSizeF(kFontPointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);

    app.setStyleSheet(styleSheet());
}

// Style sheet rules that select on a dynamic property are matched when a widget is polished, so
// call this after changing such a property on a widget already shown.
void repolish(QWidget& widget)
{
    QStyle* style = widget.style();
    style->unpolish(&widget);
    style->polish(&widget);
}

// The name "play" stands for ":/icons/play.svg"; an empty or unknown name gives a null icon, which
// callers can test with isNull().
QIcon icon(const QString& name)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    // QIcon of a missing file is not null: it only fails when first drawn.
    if (name.isEmpty() || !QFile::exists(path)) {
        return {};
    }
    return QIcon(path);
}

} // namespace orvane::app::theme

#pragma once

// What the hub window's source files share: the running hub's name, version and
// build type, the labels styled in place that its pages are made of, and message
// boxes for texts that come from outside (paths, load errors).

#include <QLabel>
#include <QMessageBox>
#include <QString>

namespace orvane::app {

inline QString hubDisplayName()
{
    return QStringLiteral("Orvane Engine");
}

inline QString hubVersionText()
{
    return QStringLiteral(ORVANE_ENGINE_VERSION);
}

inline QString hubBuildType()
{
    return QStringLiteral("Release");
}

// A plain-text label with its own style sheet.
inline QLabel* styledHubLabel(const QString& text, const char* style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// A modal box with an OK button whose text is never read as markup: paths and
// project texts may hold anything.
inline void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace orvane::app

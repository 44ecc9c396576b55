#pragma once

// What the hub window's source files share: the running hub's name, version and
// build type, the named labels its pages are made of (the style sheet keys their
// looks on the names), and message boxes for texts that come from outside (paths,
// load errors).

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

// A plain-text label named `objectName`.
inline QLabel* namedHubLabel(const QString& text, const char* objectName)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(objectName));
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

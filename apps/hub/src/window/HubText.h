#pragma once

// What the hub window's source files share: the running hub's name, version and
// build type, and the named labels its pages are made of (the style sheet keys their
// looks on the names).

#include <QLabel>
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

} // namespace orvane::app

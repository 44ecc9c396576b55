/*
 * Builds two word-wrapped labels without a parent, so the caller must add them to a layout or own
 * them otherwise.
 */
#include "ui/HintLabel.h"

#include <QLabel>

namespace orvane::collab {

QLabel* hintLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setStyleSheet(QStringLiteral("color: #8b93a1;"));
    return label;
}

QLabel* errorLabel()
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("error"));
    // Markup in an error text is shown literally, unlike in the hint label.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #ec6a5e;"));
    label->hide();
    return label;
}

} // namespace orvane::collab

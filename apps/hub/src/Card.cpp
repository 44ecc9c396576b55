/*
 * Builds the pieces the hub's pages share: a card stacks a title, a muted explanation and the
 * caller's body in one vertical layout, and a page title is a single label. Both set object names,
 * so their look is chosen by name and not here.
 */
#include "Card.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/WrappingLabel.h>

namespace orvane::app {

QFrame* makeCard(const QString& objectName, const QString& title, const QString& text, int gap, QLayout* body)
{
    // Created without a parent, so the caller must add the card to a layout or it is never
    // deleted. The widgets in `body` become the card's children and go with it.
    auto* card = new QFrame;
    card->setObjectName(objectName);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(4);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("hubCardTitle"));
    layout->addWidget(heading);
    // An explanation may name a folder (where editors are installed).
    layout->addWidget(mutedWrappingLabel(text));
    layout->addSpacing(gap);
    layout->addLayout(body);
    return card;
}

QLabel* pageTitle(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("hubPageTitle"));
    return label;
}

} // namespace orvane::app

#pragma once

// The rounded panels the hub's pages group their content in: a title, a grey
// explanation (plain text, so paths and feed texts cannot inject markup) and a body
// layout that the page fills. GUI thread only.

#include <QString>

class QFrame;
class QLabel;
class QLayout;

namespace orvane::app {

// The card takes `body` over; `objectName` selects the page's card style, `gap` is
// the space between the explanation and the body.
QFrame* makeCard(const QString& objectName, const QString& title, const QString& text, int gap, QLayout* body);

// A page title in the hub's large bright heading look.
QLabel* pageTitle(const QString& text);

} // namespace orvane::app

#pragma once

// The banner at the top of the hub's projects page: a drawn gradient, darkened on
// the text side, and a rendered picture once one arrives. The picture lies right of
// everything laid on the banner (the greeting, its text and buttons), scaled to
// cover that part and fading in beside the text, so the text never lies over the
// picture's scene at any width. GUI thread only.

#include <QImage>
#include <QWidget>

#include <orvane/hub/Export.h>

namespace orvane::app {

class ORVANE_HUB_API HeroBanner : public QWidget {
    Q_OBJECT

public:
    explicit HeroBanner(QWidget* parent = nullptr);

    // The picture, honouring its device pixel ratio; a null image brings the gradient back.
    void setBackground(QImage image);
    // The picture shown; null while the gradient is drawn.
    const QImage& background() const { return background_; }
    // Where the picture shows: right of what is laid on the banner, with a gap; the
    // whole banner when nothing is. A picture made for it is this size.
    QRect pictureArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture over `picture`, the rest transparent: a layer of the banner's size,
    // made again only when the picture, its area or the screen's pixel ratio changed
    // (a hover repaints the banner often).
    const QImage& pictureLayer(const QRect& picture) const;

    QImage background_;
    mutable QImage layer_;
    mutable QRect layerPicture_;
};

} // namespace orvane::app

#pragma once

// The banner at the top of the hub's projects page: a rendered picture scaled to
// cover it (a drawn gradient until one arrives), darkened on the text side. GUI
// thread only.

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background_;
};

} // namespace orvane::app

#include <orvane/test/ApplicationLook.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <orvane/test/TestApplication.h>

namespace orvane::test {

ScopedApplicationLook::ScopedApplicationLook()
    : style_(testApplication().style()->name()),
      palette_(QApplication::palette()),
      font_(QApplication::font()),
      styleSheet_(testApplication().styleSheet())
{
}

ScopedApplicationLook::~ScopedApplicationLook()
{
    QApplication& app = testApplication();
    // The sheet first: while one is set, the application's style is its wrapper.
    app.setStyleSheet(styleSheet_);
    if (!style_.isEmpty()) {
        QApplication::setStyle(QStyleFactory::create(style_));
    }
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
}

} // namespace orvane::test

#pragma once

// Takes what the code under test hands to the desktop (QDesktopServices::openUrl)
// for the given schemes while it lives, so no browser or file manager starts.
// Main thread only.

#include <utility>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace orvane::app {

class DesktopCatcher : public QObject {
    Q_OBJECT

public:
    explicit DesktopCatcher(QStringList schemes) : schemes_(std::move(schemes))
    {
        for (const QString& scheme : schemes_) {
            QDesktopServices::setUrlHandler(scheme, this, "open");
        }
    }
    ~DesktopCatcher() override
    {
        for (const QString& scheme : schemes_) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    // Everything opened so far, in order.
    const QList<QUrl>& urls() const { return urls_; }

private slots:
    void open(const QUrl& url) { urls_.append(url); }

private:
    QStringList schemes_;
    QList<QUrl> urls_;
};

} // namespace orvane::app

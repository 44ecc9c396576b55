#pragma once

// The live-session panel of the editor's "Session" dock. Idle, it offers to host or
// join a session; attached to a session client, it shows who hosts or what was
// joined, a one-line connection status, a line on the connection's protection
// (encryption and host certificate, after the owner's padlock icon), the addresses to
// share (the hosting side's own, or the host's address on a guest's side), the
// participants with their colours and selections, a chat with a message field, and a
// leave button. It never acts on the session itself: its three signals ask the owner
// to. It neither creates nor owns the client and notices when it is destroyed.
//
// Nothing it shows widens it: addresses are elided in the middle (whole in their tool
// tips and copied whole), other texts wrap at the width the dock gives. Texts from
// participants (names, chat, addresses, reasons) are HTML-escaped before they reach
// rich text, so markup typed by someone is shown as typed. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/Export.h>

class QIcon;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTextBrowser;
class QVBoxLayout;

namespace orvane::collab {

class ORVANE_COLLAB_API CollabPanel : public QWidget {
    Q_OBJECT

public:
    struct HostInfo {
        std::uint16_t port = 0;
        QString publicAddress; // as given for hosting; empty when none
        QByteArray fingerprint; // 64 lower-case hexadecimal characters
    };

    // Turns a participant's selection text into an entity name; empty when unknown.
    std::function<QString(const QString&)> selectionName;

    explicit CollabPanel(QWidget* parent = nullptr);
    ~CollabPanel() override;

    // Shows the session of `client`, by the name it was given; `host` is present when
    // this side hosts.
    void attach(CollabClient* client, std::optional<HostInfo> host);
    // Names the attached session anew (what it edits was saved under another name).
    void setSessionName(const QString& name);
    // Forgets the client and shows the idle page with the reason.
    void detach(const QString& reason);
    // The padlock drawn before the connection's encryption, from the owner's icon set;
    // without one, none is drawn.
    void setLockIcon(const QIcon& icon);

signals:
    void hostRequested();
    void joinRequested();
    void leaveRequested();

private:
    void showTitle();
    void appendChat(const QString& name, const QColor& colour, const QString& text);
    void appendNote(const QString& text);
    void refreshParticipants();
    // Presence changes only what the rows say: their texts are updated in place.
    void relabelParticipants();
    QString participantText(int id, const Participant& participant) const;
    void refreshStatus();
    void rebuildAddresses();
    void onChat(int from, const QString& text);
    void sendMessage();

    QPointer<CollabClient> client_;
    std::optional<HostInfo> host_;
    QString sessionName_;
    QStackedWidget* pages_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* security_ = nullptr;
    QWidget* addressBox_ = nullptr;
    QVBoxLayout* addressLayout_ = nullptr;
    QListWidget* participantList_ = nullptr;
    QTextBrowser* chat_ = nullptr;
    QLineEdit* message_ = nullptr;
};

} // namespace orvane::collab

/*
 * Builds two stacked pages, idle and session, and switches between them in attach and detach.
 * attach stores the client and the hosting details, connects the client's signals and fills the
 * session page; from then on those signals drive the participant rows, the status lines and the
 * chat, while typed messages leave through sendMessage. client_ turns null by itself when the
 * client is destroyed, so the refreshing methods test it first. Whether host_ holds a value
 * decides the title, the first chat note and which addresses are listed.
 */
#include <orvane/collab/CollabPanel.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTextBrowser>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <orvane/collab/Address.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/SessionProtocol.h>
#include <orvane/collab/TunnelService.h>

#include "LanAddresses.h"
#include "SessionWidgets.h"

namespace orvane::collab {
namespace {

const QString kPartSeparator = QStringLiteral("  \u00b7  ");
constexpr int kParticipantListHeight = 130;
constexpr int kDotSize = 12;
// How much of an address a narrowed row still shows.
const QString kShortestAddress = QStringLiteral("MM\u2026MM");

// An address as a one-line label that never widens the panel: narrowed, it shows the
// address elided in the middle, so the scheme and host at the start and the
// fingerprint's last digits stay in sight. The tool tip holds the whole address.
class AddressText : public QLabel {
public:
    // Plain text keeps markup in an address from being interpreted. The bold font is set on the
    // label itself because the size hints and the eliding measure with fontMetrics().
    explicit AddressText(const QString& address) : address_(address)
    {
        setObjectName(QStringLiteral("collabAddress"));
        setTextFormat(Qt::PlainText);
        setToolTip(address);
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setText(address);
    }

    // Measured from address_, not from the text on show: once narrowed, that text is the elided
    // one, and a hint taken from it would keep the label from growing back.
    QSize sizeHint() const override { return withText(fontMetrics().horizontalAdvance(address_)); }
    QSize minimumSizeHint() const override { return withText(fontMetrics().horizontalAdvance(kShortestAddress)); }

protected:
    // Elides the stored address anew at each size, so widening brings characters back. The hinted
    // widths do not depend on the shown text, so replacing it here asks the layout for no other
    // width.
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(address_, Qt::ElideMiddle, contentsRect().width()));
    }

private:
    // The label's size for a text `width` wide: the frame and margins added.
    QSize withText(int width) const
    {
        // The parameter hides QWidget::width(), hence this->. A label 200 wide whose contents
        // rectangle is 196 wide loses 4 to frame and margins, so a text of 150 gives 154.
        return {width + this->width() - contentsRect().width(), QLabel::sizeHint().height()};
    }

    // The whole address, unchanged after construction; text() may hold only a shortened form.
    QString address_;
};

// One shareable address: a grey label, the address in bold, and a button that puts
// the whole address on the clipboard.
QWidget* addressRow(const QString& label, const QString& address)
{
    // Returned without a parent: the layout the caller adds it to takes it over.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: #8b93a1;"));
    layout->addWidget(name, 0);
    // With the only stretch in the row, the address takes the spare width, while label and button
    // keep theirs.
    layout->addWidget(new AddressText(address), 1);
    auto* copy = new QToolButton;
    copy->setText(QObject::tr("Copy"));
    copy->setToolTip(QObject::tr("Copy %1 to the clipboard").arg(address));
    // The address is captured by value, since the reference parameter is long gone when the button
    // is clicked.
    QObject::connect(copy, &QToolButton::clicked, copy, [address] { QGuiApplication::clipboard()->setText(address); });
    layout->addWidget(copy, 0);
    return row;
}

// Session names, reasons and status parts come from the other side and may hold long
// unbroken words: these labels wrap at the width the dock gives and never ask for more.
QLabel* narrowable(QLabel* label)
{
    // Ignored makes the layout disregard the text's preferred width; the vertical policy stays as
    // it was. Handing the label back lets the call wrap its creation.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    return label;
}

QIcon colourDot(const QColor& colour)
{
    QPixmap pixmap(kDotSize, kDotSize);
    // A new pixmap has undefined contents, so it is cleared before the dot is drawn. The circle is
    // 10 across in the 12 pixel square, which leaves a pixel on each side for the smoothed edge.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, kDotSize - 2, kDotSize - 2);
    return QIcon(pixmap);
}

} // namespace

// The order in which the pages are added matters: attach and detach select them by number, 0 for
// idle and 1 for session.
CollabPanel::CollabPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_);

    auto* idle = new QWidget;
    auto* idleLayout = new QVBoxLayout(idle);
    idleLayout->addWidget(hintLabel(tr("Edit this scene together with others on your network or over the internet.")));
    auto* host = new QPushButton(tr("Host Session…"));
    // Signal connected to signal: a click is passed on to the owner and changes nothing in the
    // panel.
    connect(host, &QPushButton::clicked, this, &CollabPanel::hostRequested);
    idleLayout->addWidget(host);
    auto* join = new QPushButton(tr("Join Session…"));
    connect(join, &QPushButton::clicked, this, &CollabPanel::joinRequested);
    idleLayout->addWidget(join);
    note_ = narrowable(hintLabel({}));
    note_->setObjectName(QStringLiteral("collabNote"));
    // Stays hidden until detach brings a reason to show.
    note_->hide();
    idleLayout->addWidget(note_);
    idleLayout->addStretch(1);
    pages_->addWidget(idle);

    auto* session = new QWidget;
    auto* sessionLayout = new QVBoxLayout(session);
    sessionLayout->setContentsMargins(0, 0, 0, 0);
    title_ = narrowable(new QLabel);
    title_->setObjectName(QStringLiteral("collabTitle"));
    title_->setWordWrap(true);
    sessionLayout->addWidget(title_);
    status_ = narrowable(hintLabel({}));
    status_->setObjectName(QStringLiteral("collabStatus"));
    sessionLayout->addWidget(status_);
    // The connection's protection on a line of its own, after the padlock of the
    // owner's icon set: a padlock character would need an emoji font to show.
    auto* security = new QWidget;
    auto* securityLayout = new QHBoxLayout(security);
    securityLayout->setContentsMargins(0, 0, 0, 0);
    lock_ = new QLabel;
    lock_->setObjectName(QStringLiteral("collabLock"));
    // Shown only once setLockIcon gets an icon that is not null.
    lock_->hide();
    securityLayout->addWidget(lock_, 0, Qt::AlignTop);
    security_ = narrowable(hintLabel({}));
    security_->setObjectName(QStringLiteral("collabSecurity"));
    securityLayout->addWidget(security_, 1);
    sessionLayout->addWidget(security);
    addressBox_ = new QWidget;
    addressBox_->setObjectName(QStringLiteral("collabAddresses"));
    addressLayout_ = new QVBoxLayout(addressBox_);
    addressLayout_->setContentsMargins(0, 0, 0, 0);
    addressLayout_->setSpacing(2);
    sessionLayout->addWidget(addressBox_);
    participantList_ = new QListWidget;
    participantList_->setObjectName(QStringLiteral("collabParticipants"));
    // Longer lists scroll within this height, so a full session does not squeeze out the chat,
    // which takes the remaining height through its stretch.
    participantList_->setMaximumHeight(kParticipantListHeight);
    participantList_->setSelectionMode(QAbstractItemView::NoSelection);
    sessionLayout->addWidget(participantList_);
    chat_ = new QTextBrowser;
    chat_->setObjectName(QStringLiteral("collabChat"));
    // Otherwise QTextBrowser would follow an activated link and replace the chat with its target.
    chat_->setOpenLinks(false);
    sessionLayout->addWidget(chat_, 1);
    message_ = new QLineEdit;
    message_->setObjectName(QStringLiteral("collabMessage"));
    message_->setPlaceholderText(tr("Message everyone…"));
    // The line edit itself cuts a longer paste at the chat limit.
    message_->setMaxLength(static_cast<int>(kMaxChatLength));
    connect(message_, &QLineEdit::returnPressed, this, &CollabPanel::sendMessage);
    sessionLayout->addWidget(message_);
    auto* leave = new QPushButton(tr("Leave Session"));
    leave->setObjectName(QStringLiteral("collabLeave"));
    connect(leave, &QPushButton::clicked, this, &CollabPanel::leaveRequested);
    sessionLayout->addWidget(leave);
    pages_->addWidget(session);

    pages_->setCurrentIndex(0);
}

CollabPanel::~CollabPanel() = default;

void CollabPanel::attach(CollabClient* client, std::optional<HostInfo> host)
{
    // Removes each connection from the previous client to this panel, the lambdas included because
    // they were connected with this as context. Without it, attaching the same client twice would
    // show each chat message twice.
    if (client_) {
        client_->disconnect(this);
    }
    client_ = client;
    host_ = std::move(host);
    // Cleared before the opening note is appended below, so that a new session starts with that
    // note and nothing from the last one.
    chat_->clear();
    pages_->setCurrentIndex(1);

    if (client_) {
        // People joining or leaving change both the rows and the head count in the status line, so
        // both are refreshed.
        connect(client_, &CollabClient::participantsChanged, this, [this] {
            refreshParticipants();
            refreshStatus();
        });
        // The id is not needed: relabelParticipants compares the rows one by one and touches only
        // those whose text differs.
        connect(client_, &CollabClient::presenceChanged, this, [this](int) { relabelParticipants(); });
        connect(client_, &CollabClient::connectionInfoChanged, this, &CollabPanel::refreshStatus);
        connect(client_, &CollabClient::chatReceived, this, &CollabPanel::onChat);
    }
    // Reads host_ and client_, as do the calls below, so both must be set by now.
    rebuildAddresses();

    sessionName_ = client_ ? client_->sessionName() : QString();
    showTitle();
    appendNote(host_ ? tr("Session started. Share an address above.") : tr("Connected."));
    refreshParticipants();
    refreshStatus();
}

void CollabPanel::setSessionName(const QString& name)
{
    if (name != sessionName_) {
        sessionName_ = name;
        showTitle();
    }
}

void CollabPanel::showTitle()
{
    const QString session = sessionName_.toHtmlEscaped();
    // The label interprets the markup of the title, so the name is escaped first: "A<B" goes in as
    // "A&lt;B" and is shown as typed.
    title_->setText(host_ ? tr("<b>Hosting</b> %1").arg(session) : tr("<b>Joined</b> %1").arg(session));
}

// Called from attach alone, so the rows show the network as it was at that moment.
void CollabPanel::rebuildAddresses()
{
    // takeAt only removes the item from the layout and returns null once it is empty; the widget
    // and its item must each be deleted, or old rows would stay visible in the box.
    while (QLayoutItem* item = addressLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (host_) {
        for (const QString& lan : lanAddresses()) {
            addressLayout_->addWidget(
                addressRow(QStringLiteral("LAN"), shareAddress(lan, host_->port, host_->fingerprint)));
        }
        // An empty public address does not parse and gets no row. The fingerprint in the shared
        // text is this host's own, whatever the given address carried.
        if (const auto internet = parseAddress(host_->publicAddress)) {
            addressLayout_->addWidget(addressRow(QStringLiteral("Internet"),
                                                 shareAddress(internet->host, internet->port, host_->fingerprint)));
        }
        // Tests for an empty text, not for a failed parse: the tunnel hint is for hosts that gave
        // no public address.
        if (host_->publicAddress.isEmpty()) {
            auto* hint = narrowable(hintLabel(
                tr("Outside your network? Tunnel port %1 for TCP and UDP with "
                   "<a href=\"%2\">%3</a> and share the address it gives you.")
                    .arg(host_->port)
                    .arg(QString::fromLatin1(kTunnelService.site), QString::fromLatin1(kTunnelService.name))));
            hint->setObjectName(QStringLiteral("collabTunnelHint"));
            addressLayout_->addWidget(hint);
        }
    } else if (client_ && !client_->address().host.isEmpty()) {
        // A guest's title would not hold the address whole: it gets a row of its own.
        const Address& joined = client_->address();
        addressLayout_->addWidget(addressRow(tr("Host"), shareAddress(joined.host, joined.port, joined.fingerprint)));
    }
    // An empty box is hidden, so the layout reserves no room for it.
    addressBox_->setVisible(addressLayout_->count() > 0);
}

void CollabPanel::detach(const QString& reason)
{
    // Must come before client_ is set to null, since the pointer is needed to disconnect. After
    // it, signals of a client that lives on no longer reach the idle panel.
    if (client_) {
        client_->disconnect(this);
    }
    client_ = nullptr;
    host_.reset();
    pages_->setCurrentIndex(0);
    note_->setText(reason.toHtmlEscaped());
    // An empty reason also hides the note left from an earlier session.
    note_->setVisible(!reason.isEmpty());
}

// Builds the rows from scratch, in the order in which participants() is iterated;
// relabelParticipants relies on that same order.
void CollabPanel::refreshParticipants()
{
    participantList_->clear();
    if (!client_) {
        return;
    }
    for (const auto& [id, participant] : client_->participants()) {
        participantList_->addItem(new QListWidgetItem(colourDot(participant.color), participantText(id, participant)));
    }
}

void CollabPanel::relabelParticipants()
{
    // Rows are matched to participants by position and carry no id, so a differing count means
    // they no longer correspond and the list is rebuilt. Only texts are updated below; a changed
    // colour needs refreshParticipants.
    if (!client_ || participantList_->count() != static_cast<int>(client_->participants().size())) {
        refreshParticipants();
        return;
    }
    int row = 0;
    for (const auto& [id, participant] : client_->participants()) {
        QListWidgetItem* item = participantList_->item(row++);
        const QString text = participantText(id, participant);
        if (item->text() != text) {
            item->setText(text);
        }
    }
}

// Dereferences client_, which both callers have checked. For this side's own participant Ana, with
// a selection that selectionName turns into Cube, it gives "Ana (you)  ·  on Cube". Names are not
// escaped here because list items draw plain text.
QString CollabPanel::participantText(int id, const Participant& participant) const
{
    QString text = participant.name;
    if (id == client_->id()) {
        text += tr(" (you)");
    }
    // The owner may leave selectionName unset, and calling an empty std::function throws.
    if (!participant.selection.isEmpty() && selectionName) {
        const QString entity = selectionName(participant.selection);
        if (!entity.isEmpty()) {
            text += kPartSeparator + tr("on %1").arg(entity);
        }
    }
    return text;
}

void CollabPanel::refreshStatus()
{
    if (!client_) {
        return;
    }
    QStringList parts;
    parts << tr("%n person(s)", nullptr, static_cast<int>(client_->participants().size()));
    parts << (client_->udpActive() ? tr("cameras via UDP") : tr("cameras via TCP"));
    // The latency is left out as long as the client has none. With three participants and 24 ms
    // the untranslated line reads "3 person(s)  ·  cameras via UDP  ·  24 ms".
    if (const auto latency = client_->latencyMs()) {
        parts << tr("%1 ms").arg(*latency);
    }
    status_->setText(parts.join(kPartSeparator));

    QStringList security{client_->encryption().toHtmlEscaped()};
    if (!client_->hostFingerprint().isEmpty()) {
        security << tr("host certificate %1").arg(formatFingerprint(client_->hostFingerprint(), 4));
    }
    security_->setText(security.join(kPartSeparator));
}

void CollabPanel::setLockIcon(const QIcon& icon)
{
    // As tall as a line of the text it stands before.
    const int side = security_->fontMetrics().height();
    // The device pixel ratio keeps the padlock sharp on scaled screens: a side of 16 at ratio 2
    // asks for 32 by 32 device pixels. A null icon yields a null pixmap, and the label is hidden.
    lock_->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatioF()));
    lock_->setVisible(!icon.isNull());
}

void CollabPanel::onChat(int from, const QString& text)
{
    if (!client_) {
        return;
    }
    const auto& participants = client_->participants();
    const auto found = participants.find(from);
    if (found != participants.end()) {
        appendChat(found->second.name, found->second.color, text);
    } else {
        // The sender's id may no longer be among the participants; the message is still shown,
        // under a neutral name.
        appendChat(tr("Someone"), QColor(Qt::gray), text);
    }
}

// Blanks alone are not sent, but other text goes out as typed, outer blanks included. Nothing is
// added to the chat here: lines from participants appear only through onChat.
void CollabPanel::sendMessage()
{
    if (!client_ || message_->text().trimmed().isEmpty()) {
        return;
    }
    client_->sendChat(message_->text());
    message_->clear();
}

// The four strings go into one arg call on purpose: it replaces all markers in a single pass, so a
// "%4" typed in a name stays as it is. With chained calls, the later ones would replace it. The
// time is this computer's clock when the line is added.
void CollabPanel::appendChat(const QString& name, const QColor& colour, const QString& text)
{
    chat_->append(QStringLiteral("<span style='color:#8b93a1'>%1</span> <b style='color:%2'>%3</b>: %4")
                      .arg(QTime::currentTime().toString(QStringLiteral("HH:mm")), colour.name(), name.toHtmlEscaped(),
                           text.toHtmlEscaped()));
}

void CollabPanel::appendNote(const QString& text)
{
    chat_->append(QStringLiteral("<i style='color:#8b93a1'>%1</i>").arg(text.toHtmlEscaped()));
}

} // namespace orvane::collab

/*
 * Lays out the hosting form, prefilled from the saved preferences, and keeps its two address texts
 * in step with the port. Each change of the port runs refreshAddresses, which reads the network
 * addresses again and rewrites both texts. The accessors read the widgets directly, so the dialog
 * holds no second copy of the values. accept checks the public address first and stores the
 * preferences only when that passes.
 */
#include <orvane/collab/HostSessionDialog.h>

#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabPreferences.h>
#include <orvane/collab/ParticipantName.h>
#include <orvane/collab/TunnelService.h>

#include "LanAddresses.h"
#include "SessionWidgets.h"

namespace orvane::collab {
namespace {

// On Unix-like systems ports below 1024 are usually reserved for privileged processes.
constexpr int kLowestHostPort = 1024;

} // namespace

HostSessionDialog::HostSessionDialog(const QString& projectName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Host a Live Session"));
    setMinimumWidth(520);
    const CollabPreferences preferences = CollabPreferences::load();

    auto* layout = new QVBoxLayout(this);
    // The text is rich, so the project name is escaped before it is inserted.
    layout->addWidget(hintLabel(tr("Share <b>%1</b> with others: everyone edits the same scene live and sees each "
                                   "other's cameras. Imported models and textures are sent to whoever lacks them.")
                                    .arg(projectName.toHtmlEscaped())));

    nameEdit_ = nameField(preferences.name, kHostName);
    portSpin_ = new QSpinBox;
    portSpin_->setObjectName(QStringLiteral("port"));
    portSpin_->setRange(kLowestHostPort, 65535);
    // The range is set first, so a saved port outside it is clamped: 80 becomes 1024.
    portSpin_->setValue(preferences.port);
    passwordEdit_ = passwordField(tr("optional - required to join when set"));
    auto* form = new QFormLayout;
    form->addRow(tr("Your name"), nameEdit_);
    form->addRow(tr("Port (TCP + UDP)"), portSpin_);
    form->addRow(tr("Password"), passwordEdit_);
    layout->addLayout(form);

    auto* network = new QGroupBox(tr("On your network"));
    networkLabel_ = new QLabel;
    networkLabel_->setObjectName(QStringLiteral("networkLabel"));
    networkLabel_->setTextFormat(Qt::RichText);
    networkLabel_->setWordWrap(true);
    // Lets the addresses be marked with the mouse and copied.
    networkLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (new QVBoxLayout(network))->addWidget(networkLabel_);
    layout->addWidget(network);

    auto* internet = new QGroupBox(tr("Over the internet"));
    auto* internetLayout = new QVBoxLayout(internet);
    // Left empty here: the text names the port, so refreshAddresses writes it.
    internetLabel_ = hintLabel(QString());
    internetLabel_->setObjectName(QStringLiteral("internetLabel"));
    internetLayout->addWidget(internetLabel_);
    publicAddressEdit_ = new QLineEdit(preferences.publicAddress);
    publicAddressEdit_->setObjectName(QStringLiteral("publicAddress"));
    publicAddressEdit_->setPlaceholderText(QString::fromLatin1(kTunnelService.exampleAddress));
    auto* openSite = new QPushButton(tr("Open %1").arg(QString::fromLatin1(kTunnelService.name)));
    // Enter in a field must press "Start Hosting", not open the browser.
    openSite->setAutoDefault(false);
    connect(openSite, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kTunnelService.site))); });
    auto* publicRow = new QHBoxLayout;
    publicRow->addWidget(publicAddressEdit_, 1);
    publicRow->addWidget(openSite, 0);
    internetLayout->addLayout(publicRow);
    layout->addWidget(internet);

    errorLabel_ = errorLabel();
    layout->addWidget(errorLabel_);

    addOkCancel(*this, *layout, tr("Start Hosting"));
    keepTextsWhole(*this);

    // Connected only now that both labels exist, as the slot writes to them. The port was set
    // before this connection, so the first texts need the direct call below.
    connect(portSpin_, &QSpinBox::valueChanged, this, &HostSessionDialog::refreshAddresses);
    refreshAddresses();
}

QString HostSessionDialog::displayName() const
{
    return sanitizeName(nameEdit_->text(), kHostName);
}

QString HostSessionDialog::password() const
{
    return passwordEdit_->text();
}

std::uint16_t HostSessionDialog::port() const
{
    // The spin box's range of 1024 to 65535 fits 16 bits, so the cast loses nothing.
    return static_cast<std::uint16_t>(portSpin_->value());
}

QString HostSessionDialog::publicAddress() const
{
    const auto address = parseAddress(publicAddressEdit_->text());
    return address ? formatAddress(*address) : QString();
}

void HostSessionDialog::accept()
{
    // Blanks count as nothing typed, so hosting without a public address is not refused.
    const QString typed = publicAddressEdit_->text().trimmed();
    if (!typed.isEmpty() && !parseAddress(typed)) {
        errorLabel_->setText(tr("The public address should look like host:port, for example %1.")
                                 .arg(QString::fromLatin1(kTunnelService.exampleAddress)));
        errorLabel_->show();
        return;
    }
    // Loaded afresh and then changed, so that saving keeps the settings this dialog does not edit,
    // such as the recent addresses of the join dialog.
    CollabPreferences preferences = CollabPreferences::load();
    // An empty name is kept empty, not as "Host": joining reads the same name.
    preferences.name = sanitizeName(nameEdit_->text(), {});
    preferences.port = port();
    preferences.publicAddress = publicAddress();
    // Saved before the base accept(), so the preferences are already stored when exec() returns to
    // the caller.
    preferences.save();
    QDialog::accept();
}

// Asks for the interfaces on each call, so a network that came up while the dialog was open
// appears with the next port change.
void HostSessionDialog::refreshAddresses()
{
    const QString port = QString::number(portSpin_->value());
    QStringList entries;
    for (const QString& address : lanAddresses()) {
        entries.append(QStringLiteral("<b>%1:%2</b>").arg(address.toHtmlEscaped(), port));
    }
    // Without a LAN address only the loopback address remains, which reaches this computer alone.
    networkLabel_->setText(
        entries.isEmpty() ? tr("No network connection found - only this computer can join (127.0.0.1:%1).").arg(port)
                          : tr("Others on the same network join with: %1").arg(entries.join(QStringLiteral(", "))));

    // All four values go into one arg call, which fills both places of %1 with the service's name;
    // %4 is the port, the reason this text is rebuilt with it.
    internetLabel_->setText(
        tr("<b>Joining over the internet with %1</b>"
           "<ol><li>Install and run the <a href=\"%2\">%3</a> on this computer.</li>"
           "<li>In the %1 dashboard, add a tunnel of type <b>TCP+UDP</b> to local port <b>%4</b>. A TCP-only tunnel "
           "works too; camera positions then travel over TCP.</li>"
           "<li>Paste the address the service gives you into the field below. Once hosting has started, the Session "
           "panel shows it with this host's certificate fingerprint attached, ready to share.</li></ol>")
            .arg(QString::fromLatin1(kTunnelService.name), QString::fromLatin1(kTunnelService.downloadPage),
                 QString::fromLatin1(kTunnelService.agentName), port));
}

} // namespace orvane::collab

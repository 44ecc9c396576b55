/*
 * Lays out the join form, prefilled from the saved preferences. The address comes from an editable
 * box, so a picked and a typed address are read the same way, through its current text. address()
 * and accept() both parse that text, so after acceptance the caller gets the address that passed
 * the check. Only an accepted dialog writes preferences.
 */
#include <orvane/collab/JoinSessionDialog.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <orvane/collab/CollabPreferences.h>
#include <orvane/collab/ParticipantName.h>
#include <orvane/collab/TunnelService.h>

#include "SessionWidgets.h"

namespace orvane::collab {

JoinSessionDialog::JoinSessionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Join a Live Session"));
    setMinimumWidth(460);
    const CollabPreferences preferences = CollabPreferences::load();
    const QString example = QString::fromLatin1(kTunnelService.exampleAddress);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hintLabel(tr("Enter the address the host shared with you: a network address such as "
                                   "<b>192.168.1.20:7777</b>, or an address of the %1 such as <b>%2</b>.")
                                    .arg(QString::fromLatin1(kTunnelService.name), example)));

    addressBox_ = new QComboBox;
    addressBox_->setObjectName(QStringLiteral("address"));
    addressBox_->setEditable(true);
    // The list is the remembered one; accepting the dialog, not Enter, changes it.
    addressBox_->setInsertPolicy(QComboBox::NoInsert);
    addressBox_->addItems(preferences.recentAddresses);
    // value(0) gives the most recently joined address, or an empty text when there is none; the
    // placeholder then shows the expected form.
    addressBox_->setCurrentText(preferences.recentAddresses.value(0));
    addressBox_->lineEdit()->setPlaceholderText(QStringLiteral("host:port"));
    nameEdit_ = nameField(preferences.name, kGuestName);
    passwordEdit_ = passwordField(tr("if the host set one"));
    auto* form = new QFormLayout;
    form->addRow(tr("Address"), addressBox_);
    form->addRow(tr("Your name"), nameEdit_);
    form->addRow(tr("Password"), passwordEdit_);
    layout->addLayout(form);

    errorLabel_ = errorLabel();
    layout->addWidget(errorLabel_);

    addOkCancel(*this, *layout, tr("Join"));
    keepTextsWhole(*this);
}

Address JoinSessionDialog::address() const
{
    // Parsed anew on each call, so the result follows the field and no parsed copy can go stale.
    return parseAddress(addressBox_->currentText()).value_or(Address{});
}

QString JoinSessionDialog::displayName() const
{
    return sanitizeName(nameEdit_->text());
}

QString JoinSessionDialog::password() const
{
    return passwordEdit_->text();
}

void JoinSessionDialog::accept()
{
    const auto parsed = parseAddress(addressBox_->currentText());
    // Leaves before anything is loaded or saved, so a refused address never reaches the recent
    // ones.
    if (!parsed) {
        errorLabel_->setText(tr("Enter an address like 192.168.1.20:7777 or %1.")
                                 .arg(QString::fromLatin1(kTunnelService.exampleAddress)));
        errorLabel_->show();
        return;
    }
    // Loaded afresh so that saving keeps what this dialog does not edit, such as the hosting port
    // and public address.
    CollabPreferences preferences = CollabPreferences::load();
    // An empty name is kept empty, not as "Guest": hosting reads the same name.
    preferences.name = sanitizeName(nameEdit_->text(), {});
    preferences.rememberAddress(formatAddress(*parsed));
    preferences.save();
    QDialog::accept();
}

} // namespace orvane::collab

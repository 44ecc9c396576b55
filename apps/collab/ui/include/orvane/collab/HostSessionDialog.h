#pragma once

// The modal dialog that collects what hosting a live session needs: display name,
// port (TCP and UDP), optional password and optional public address, with the
// addresses under which this computer is reached on its network and how to be
// reached from outside through a tunnelling service.
//
// The caller creates it on its stack, runs exec() and reads the accessors when it was
// accepted. Accepting refuses (keeping the dialog open with a red error) only a
// non-empty public address that does not parse; otherwise it saves name, port and the
// normalised public address to the collaboration preferences. The password is never
// saved. Cancelling changes no setting. Main thread.
//
// This header includes Qt Widgets; include it only where the dialog is opened.

#include <cstdint>

#include <QDialog>
#include <QString>

#include <orvane/collab/Export.h>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvane::collab {

class ORVANE_COLLAB_API HostSessionDialog : public QDialog {
    Q_OBJECT

public:
    HostSessionDialog(const QString& projectName, QWidget* parent);

    // sanitizeName of the name field.
    QString displayName() const;
    // Exactly as typed, possibly empty.
    QString password() const;
    std::uint16_t port() const;
    // The field's text parsed and formatted again (host:port[#fingerprint]); empty
    // when it does not parse, which includes an empty field.
    QString publicAddress() const;

private:
    void accept() override;
    void refreshAddresses();

    QLineEdit* nameEdit_ = nullptr;
    QSpinBox* portSpin_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* publicAddressEdit_ = nullptr;
    QLabel* networkLabel_ = nullptr;
    QLabel* internetLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};

} // namespace orvane::collab

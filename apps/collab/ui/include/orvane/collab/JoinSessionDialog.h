#pragma once

// The modal dialog that collects what joining a live session needs: the host's
// address (the recently joined ones offered first), the display name and the
// password.
//
// The caller creates it on its stack, runs exec() and reads the accessors when it was
// accepted. Accepting refuses (keeping the dialog open with a red error) an address
// that does not parse, the empty text included; otherwise it saves the name and
// remembers the formatted address first among at most eight recent ones. The
// password is never saved. Cancelling changes no setting. Main thread.
//
// This header includes Qt Widgets; include it only where the dialog is opened.

#include <QDialog>
#include <QString>

#include <orvane/collab/Address.h>
#include <orvane/collab/Export.h>

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvane::collab {

class ORVANE_COLLAB_API JoinSessionDialog : public QDialog {
    Q_OBJECT

public:
    explicit JoinSessionDialog(QWidget* parent = nullptr);

    // The parsed address; a default one (empty host, port 7777) when the text does
    // not parse.
    Address address() const;
    // sanitizeName of the name field.
    QString displayName() const;
    // Exactly as typed, possibly empty.
    QString password() const;

private:
    void accept() override;

    QComboBox* addressBox_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLabel* errorLabel_ = nullptr;
};

} // namespace orvane::collab

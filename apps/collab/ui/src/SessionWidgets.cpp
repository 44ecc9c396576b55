#include "SessionWidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <orvane/collab/ParticipantName.h>

namespace orvane::collab {

QLabel* hintLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setStyleSheet(QStringLiteral("color: #8b93a1;"));
    return label;
}

QLabel* errorLabel()
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("error"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #ec6a5e;"));
    label->hide();
    return label;
}

QLineEdit* nameField(const QString& text, QStringView whenEmpty)
{
    auto* field = new QLineEdit(text);
    field->setObjectName(QStringLiteral("name"));
    field->setPlaceholderText(whenEmpty.toString());
    field->setMaxLength(kMaxNameLength);
    return field;
}

QLineEdit* passwordField(const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("password"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

void addOkCancel(QDialog& dialog, QBoxLayout& layout, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(okText);
    // Return in a field presses OK, whatever buttons the dialog gains beside its fields;
    // marked once inside the dialog, as a mark given before is not the dialog's.
    ok->setDefault(true);
    // accept() is virtual: the dialog's own check runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

} // namespace orvane::collab

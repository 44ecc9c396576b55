#include "SessionWidgets.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <orvane/collab/ParticipantName.h>

namespace orvane::collab {
namespace {

// A window's layout counts a wrapped text at its narrowest, and a window opens at most
// two thirds of the screen high: either way a dialog could be lower than its texts
// need at its width, and they were cut by what sits below them. This keeps the
// dialog's minimum height at what its layout needs at its present width, again on
// every resize and whenever a text or the error line changes what it needs. The same
// narrow count made the dialog open higher than that, the spare height an empty band
// around its first hint: it opens at the height it needs.
class WholeTexts : public QObject {
public:
    explicit WholeTexts(QDialog& dialog) : QObject(&dialog), dialog_(dialog) { dialog.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != &dialog_ || (type != QEvent::Resize && type != QEvent::LayoutRequest && type != QEvent::Show)) {
            return false;
        }
        const QLayout* layout = dialog_.layout();
        if (layout == nullptr || !layout->hasHeightForWidth()) {
            return false;
        }
        const int needed = layout->totalHeightForWidth(dialog_.width());
        if (needed != dialog_.minimumHeight()) {
            dialog_.setMinimumHeight(needed);
        }
        if (type == QEvent::Show && !opened_) {
            opened_ = true;
            dialog_.resize(dialog_.width(), needed);
        }
        return false;
    }

private:
    QDialog& dialog_;
    bool opened_ = false;
};

} // namespace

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

void keepTextsWhole(QDialog& dialog)
{
    new WholeTexts(dialog);
}

} // namespace orvane::collab

#include <orvane/appcommon/FormPieces.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/WrappingLabel.h>

namespace orvane::app {
namespace {

QLabel* plainLabel(const QString& text, const char* hook)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(hook, true);
    return label;
}

} // namespace

QLabel* headingLabel(const QString& text)
{
    return plainLabel(text, theme::kHeading);
}

QLabel* sectionLabel(const QString& text)
{
    return plainLabel(text, theme::kSection);
}

QLabel* mutedLabel(const QString& text)
{
    return plainLabel(text, theme::kMuted);
}

WrappingLabel* mutedWrappingLabel(const QString& text)
{
    auto* label = new WrappingLabel(text);
    label->setProperty(theme::kMuted, true);
    return label;
}

QLabel* errorLine()
{
    // An error may name a file: it wraps inside a long folder name too.
    auto* label = new WrappingLabel;
    label->setProperty(theme::kError, true);
    label->setObjectName(QStringLiteral("error"));
    label->hide();
    return label;
}

void showError(QLabel& line, const QString& text)
{
    line.setText(text);
    line.setVisible(!text.isEmpty());
}

QDialogButtonBox* okCancelButtons(QDialog& dialog, const QString& okText, QDialogButtonBox::StandardButton okButton)
{
    auto* buttons = new QDialogButtonBox(okButton | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(okButton);
    ok->setText(okText);
    // Marked default only once inside the dialog: a button marked before it belongs
    // to one is not the dialog's default, and the dialog then gives Return to the
    // first button that takes the focus (a Browse… beside a field) for good.
    buttons->setParent(&dialog);
    ok->setDefault(true);
    // accept() is virtual: the dialog's own check runs first.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

void showControls(QWidget* parent, const QString& title, std::span<const std::pair<const char*, const char*>> rows,
                  const char* context)
{
    QString text = QStringLiteral("<table cellspacing='6'>");
    for (const auto& [keys, description] : rows) {
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(QCoreApplication::translate(context, keys).toHtmlEscaped(),
                         QCoreApplication::translate(context, description).toHtmlEscaped());
    }
    text += QStringLiteral("</table>");
    QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace orvane::app

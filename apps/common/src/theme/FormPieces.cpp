#include <orvane/appcommon/FormPieces.h>

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include <orvane/appcommon/Theme.h>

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

QLabel* mutedLabel(const QString& text)
{
    QLabel* label = plainLabel(text, theme::kMuted);
    label->setWordWrap(true);
    return label;
}

QLabel* sectionLabel(const QString& text)
{
    QLabel* label = plainLabel(text, theme::kSection);
    // Letter case and spacing are font features; the style sheet cannot set them.
    QFont font = label->font();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(font);
    return label;
}

QLabel* errorLine()
{
    QLabel* label = plainLabel(QString(), theme::kError);
    label->setObjectName(QStringLiteral("error"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

void showError(QLabel& line, const QString& text)
{
    line.setText(text);
    line.setVisible(!text.isEmpty());
}

QDialogButtonBox* addOkCancel(QDialog& dialog, QBoxLayout& layout, const QString& okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(okText);
    ok->setProperty(theme::kAccent, true);
    ok->setDefault(true);
    // accept() is virtual: the dialog's own check runs first.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
    return buttons;
}

} // namespace orvane::app

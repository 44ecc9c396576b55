#include <orvane/appcommon/FormPieces.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/appcommon/Theme.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using FormPiecesTest = orvane::test::WindowTest;

// Refuses the first OK, as a dialog with a failed check does.
class CheckingDialog : public QDialog {
public:
    int attempts = 0;
    void accept() override
    {
        if (++attempts > 1) {
            QDialog::accept();
        }
    }
};

TEST_F(FormPiecesTest, OkRunsTheDialogsCheckAndCancelRejects)
{
    CheckingDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QDialogButtonBox* buttons = okCancelButtons(dialog, "Host");
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(ok->text(), "Host");
    EXPECT_TRUE(ok->isDefault());
    dialog.show();

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the first check refused";
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    dialog.show();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// A form as the dialogs build it: a field with a Browse button beside it, made
// before the buttons, which join the layout after they were made. Return in the
// field presses the accent button, never Browse, at the start and after Browse had
// the focus; while the accent button is disabled, Return presses nothing.
TEST_F(FormPiecesTest, ReturnInAFieldPressesTheAccentButtonAndNeverBrowse)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit;
    auto* browse = new QPushButton("Browse…");
    row->addWidget(field);
    row->addWidget(browse);
    layout->addLayout(row);
    QDialogButtonBox* buttons = okCancelButtons(dialog, "Create");
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QSignalSpy browsed(browse, &QPushButton::clicked);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(browse->isDefault());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "a disabled accent button takes no Return";
    EXPECT_EQ(browsed.count(), 0);

    ok->setEnabled(true);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(browse->hasFocus());
    field->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(ok->isDefault()) << "given back when Browse lost the focus";
    EXPECT_FALSE(browse->isDefault());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(browsed.count(), 0);
}

TEST_F(FormPiecesTest, ErrorLineShowsPlainTextOnlyWhenThereIsSome)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    QLabel* error = errorLine();
    layout->addWidget(error);
    dialog.show();
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(error->objectName(), "error");

    showError(*error, "<b>Port</b> is taken");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->textFormat(), Qt::PlainText) << "outside text must not become markup";
    showError(*error, "");
    EXPECT_FALSE(error->isVisible());
}

// The pieces in a themed dialog: the title bright, the caption and the muted hint
// grey, the error red and OK the accent.
TEST_F(FormPiecesTest, PiecesTakeTheThemesLook)
{
    theme::apply(test::testApplication());
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    const QString blocks(5, QChar(0x2588)); // glyphs that fill their box with the text colour
    QLabel* heading = headingLabel(blocks);
    QLabel* section = sectionLabel(blocks);
    for (QLabel* label : {heading, section}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    QLabel* hint = mutedLabel(blocks);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    QLabel* error = errorLine();
    error->setAlignment(Qt::AlignCenter);
    layout->addWidget(error);
    showError(*error, blocks);
    QDialogButtonBox* buttons = okCancelButtons(dialog, "Create");
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    dialog.resize(320, 240);
    dialog.show();
    QCoreApplication::processEvents();

    const QImage image = test::grabWidget(dialog);
    const auto centre = [&](const QWidget* widget) {
        return QRect(widget->mapTo(&dialog, test::centreSquare(widget->rect(), 4).topLeft()), QSize(4, 4));
    };
    EXPECT_TRUE(test::regionHasColour(image, centre(heading), QColor(0xF0, 0xF2, 0xF5)));
    EXPECT_TRUE(test::regionHasColour(image, centre(section), QColor(0x8A, 0x90, 0x9C)));
    EXPECT_TRUE(test::regionHasColour(image, centre(hint), QColor(0x8A, 0x90, 0x9C)));
    EXPECT_TRUE(test::regionHasColour(image, centre(error), QColor(0xEC, 0x6A, 0x5E)));
    EXPECT_TRUE(test::regionHasColour(image, QRect(ok->mapTo(&dialog, QPoint(4, ok->height() / 2 - 2)), QSize(5, 5)),
                                      QColor(0x4F, 0x8C, 0xFF)));
}

} // namespace
} // namespace orvane::app

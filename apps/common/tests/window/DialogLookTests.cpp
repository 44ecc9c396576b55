// The programs' dialogs as an X desktop shows them on a laptop's screen (1,280 × 720,
// the size this program's display is given), in the product's theme. Whichever the
// dialog, the button Return presses wears the accent fill and no button carries one
// of the icons X11 desktops without a theme of their own put on dialog buttons; the
// file dialogs open inside the screen with every place, and the size, kind and date of
// each entry, whole.

#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/ImageRegions.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

// Both tests assert this size first, because their results about fitting mean nothing on a larger
// display.
constexpr QSize kLaptopScreen(1280, 720);

class DialogLookTest : public test::XvfbWindowTest {
protected:
    // Members are built before this body runs, so look_ already exists when the theme changes the
    // application.
    DialogLookTest() { theme::apply(test::testApplication()); }

    // Runs `open`, which must show a dialog; `look` checks it before it is closed.
    static void inspect(const std::function<void()>& open, const std::function<void(QDialog&)>& look)
    {
        // The answer has to be in place before the dialog opens, since opening blocks in the
        // dialog's own event loop and the checks can run only from inside it.
        const test::DialogAnswer answer("a dialog to look at", test::DialogAnswer::Source::Modal, [&](QWidget& widget) {
            auto* dialog = qobject_cast<QDialog*>(&widget);
            if (dialog == nullptr) {
                return std::string("not a dialog");
            }
            // The check comes before the dialog is closed, while its widgets are still shown. An
            // ASSERT that fails inside it leaves just that function, so the dialog is still
            // rejected and the test does not hang.
            look(*dialog);
            dialog->reject();
            return std::string();
        });
        open();
        // Catches an opener that returned without showing a dialog, in which case none of the
        // checks would have run.
        EXPECT_TRUE(answer.answered());
    }

    test::ScopedApplicationLook look_;
    test::TempDir folder_;
};

// Each dialog is drawn to an image and a small patch of every visible push button is compared with
// what the button says about being the default.
TEST_F(DialogLookTest, TheButtonReturnPressesWearsTheAccentAndNoButtonAnIcon)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), kLaptopScreen) << "the program's display is not a laptop's";
    const QString folder = toQString(folder_.path());
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a question that keeps things on Return",
         [] {
             // The default is No although Yes is offered too, so the accent must follow the
             // default and not the affirmative answer.
             QMessageBox::question(nullptr, "Move to Trash", "Move Main.oscene to the trash?",
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
         }},
        {"save, discard or cancel",
         [] {
             QMessageBox::warning(nullptr, "Unsaved Scene", "Save changes to 'Main'?",
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
         }},
        {"an error with a second answer",
         [] {
             // No default is named here, unlike in the two boxes above, yet exactly one button
             // must still end up marked.
             QMessageBox box(QMessageBox::Warning, "Cannot Join Session", "Connection refused", QMessageBox::Close);
             box.addButton("Retry", QMessageBox::AcceptRole);
             box.exec();
         }},
        {"a form",
         [] {
             QDialog dialog;
             auto* layout = new QVBoxLayout(&dialog);
             layout->addWidget(new QLineEdit);
             layout->addWidget(okCancelButtons(dialog, "Export"));
             dialog.exec();
         }},
        {"a name", [] { QInputDialog::getText(nullptr, "New Visual Script", "Script name"); }},
        {"a file to save",
         [folder] { askSaveFile(nullptr, "Save Scene As", folder + "/Main.oscene", "Scenes (*.oscene)", ".oscene"); }},
        {"a folder", [folder] { askFolder(nullptr, "Export To", folder); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspect(c.open, [](QDialog& dialog) {
            // Handles events still pending from the opening, so that the image shows the finished
            // dialog.
            QCoreApplication::processEvents();
            const QImage image = test::grabWidget(dialog);
            int marked = 0;
            for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
                // A hidden button has no face in the image to sample.
                if (!button->isVisible()) {
                    continue;
                }
                SCOPED_TRACE(button->text().toStdString());
                EXPECT_TRUE(button->icon().isNull());
                // A patch of 5 by 5 pixels near the left edge at mid-height, where the fill shows
                // beside the centred text. For a button 30 high it covers x 4 to 8 and y 13 to 17,
                // moved into the dialog's coordinates because the image is of the whole dialog.
                const QRect face(button->mapTo(&dialog, QPoint(4, button->height() / 2 - 2)), QSize(5, 5));
                const bool filled = test::regionHasColour(image, face, theme::colour::kAccent, 12.0);
                // Equality checks both directions: the default button must be filled and the
                // others must not be.
                EXPECT_EQ(filled, button->isDefault());
                marked += button->isDefault() ? 1 : 0;
            }
            // Without this count a dialog with no default button at all would pass the loop.
            EXPECT_EQ(marked, 1) << "buttons Return presses";
        });
    }
}

TEST_F(DialogLookTest, TheFileDialogsFitTheScreenWithEveryColumnWhole)
{
    // The area without panels or docks; the next line requires that nothing on this display takes
    // a strip of it.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), kLaptopScreen) << "the program's display is not a laptop's";
    // A scene of 17.48 KiB and a folder beside it: a size, a kind and a date each; the
    // places list the home folder, by a name as long as many users'.
    test::writeFileBytes(folder_.path() / "Main.oscene", std::string(17'900, ' '));
    std::filesystem::create_directories(folder_.path() / "Levels");
    // The home folder lives in a separate place so that the listed folder keeps exactly two rows,
    // which the wait below counts on.
    const test::TempDir elsewhere;
    const std::filesystem::path home = elsewhere.path() / "alexandra-longname";
    std::filesystem::create_directories(home);
    // Set before any dialog opens, since Qt takes the home folder from this variable on Unix.
    const test::ScopedVariable homeVariable("HOME", home.string());
    const QString scene = toQString(folder_.path() / "Main.oscene");
    const QString filter = QStringLiteral("Scenes (*.oscene)");
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"save as", [&] { askSaveFile(nullptr, "Save Scene As", scene, filter, ".oscene"); }},
        {"open", [&] { askOpenFile(nullptr, "Open Scene", toQString(folder_.path()), filter); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inspect(c.open, [&](QDialog& dialog) {
            // The frame's geometry counts the window's borders and title bar as well, not just its
            // contents.
            EXPECT_TRUE(area.contains(dialog.frameGeometry()));
            // This name and "sidebar" below belong to the widgets of Qt's own file dialog; a
            // native dialog would have neither and fail here.
            auto* listing = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(listing, nullptr);
            const QAbstractItemModel& model = *listing->model();
            // The listing is read on a thread of its own: both rows, the scene's size too.
            const auto cell = [&](int row, int column) { return model.index(row, column, listing->rootIndex()); };
            // Two rows alone are not enough, as the size can arrive after the name. Joining both
            // size cells finds "KiB" whichever row the scene is in.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return model.rowCount(listing->rootIndex()) == 2 &&
                       (cell(0, 1).data().toString() + cell(1, 1).data().toString()).contains(u"KiB");
            }));
            QCoreApplication::processEvents();
            auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
            ASSERT_NE(places, nullptr);
            // The hint is the width of the widest place, so the long home folder's name must fit
            // without being cut.
            EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0)) << "the places";
            const QHeaderView& header = *listing->header();
            // The delegate measures text with the option's own font, which initFrom does not set,
            // so it is copied from the listing. The widget lets the delegate use the listing's
            // style.
            QStyleOptionViewItem option;
            option.initFrom(listing);
            option.font = listing->font();
            option.widget = listing;
            for (int column = 0; column < header.count(); ++column) {
                SCOPED_TRACE(model.headerData(column, Qt::Horizontal).toString().toStdString());
                const int width = header.sectionSize(column);
                // A column must be wide enough for its title and, below, for both cells; a
                // narrower one would show shortened text.
                EXPECT_GE(width, header.sectionSizeHint(column)) << "the column's title";
                for (int row = 0; row < 2; ++row) {
                    const QModelIndex index = cell(row, column);
                    // Asks the delegate that draws this cell for the width it wants, icon
                    // included, instead of measuring the text separately.
                    const int needed = listing->itemDelegateForIndex(index)->sizeHint(option, index).width();
                    EXPECT_GE(width, needed) << index.data().toString().toStdString();
                }
            }
        });
    }
}

} // namespace
} // namespace orvane::app

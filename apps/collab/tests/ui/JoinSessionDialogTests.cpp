/*
 * Checks the dialog that joins a session: which addresses it accepts, how it orders the remembered
 * ones, and what it leaves alone in the stored preferences. storeRecent writes a known state, a
 * dialog built afterwards starts from it, and the preferences are loaded again once a button was
 * pressed. The last test measures the layout instead and needs the dialog on screen.
 */
#include <orvane/collab/JoinSessionDialog.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/collab/CollabPreferences.h>

#include "ui/DialogTest.h"

namespace orvane::collab {
namespace {

using test::numberedAddresses;

using JoinSessionDialogTest = test::DialogTest;

// Replaces the whole list of recent addresses, so each round of a loop starts from a known state
// although the settings folder is shared within a test. The port and public address belong to the
// host dialog and are set so that a join can be seen to leave them alone.
void storeRecent(const QStringList& addresses)
{
    CollabPreferences stored = CollabPreferences::load();
    stored.name = "Ada";
    stored.port = 9000;
    stored.publicAddress = "relay.example.net:41234";
    stored.recentAddresses = addresses;
    stored.save();
}

TEST_F(JoinSessionDialogTest, RemembersTheFormattedAddressFirst)
{
    struct Case {
        const char* name;
        QStringList before;
        QString typed;
        QStringList after;
    };
    const Case cases[] = {
        {"scheme stripped, default port added", {"a:1"}, "orvane://Example.org", {"Example.org:7777", "a:1"}},
        {"known address moves to the front", {"a:1", "b:2", "c:3"}, "b:2", {"b:2", "a:1", "c:3"}},
        {"ninth address pushes the oldest out", numberedAddresses(8), "new.example.org:1",
         QStringList{"new.example.org:1"} + numberedAddresses(7)},
        {"IPv6 with brackets", {}, " [fe80::1]:8000 ", {"[fe80::1]:8000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRecent(c.before);
        JoinSessionDialog dialog;
        dialog.show();
        auto* box = child<QComboBox>(dialog, "address");
        // The box starts with the latest address. For the IPv6 case the list is empty, and
        // value(0) then gives an empty string where an index would fail.
        EXPECT_EQ(box->currentText(), c.before.value(0));
        // The box is already filled, so without this the typed keys would be added to the old
        // address.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), c.typed);
        child<QLineEdit>(dialog, "name")->setText(" Bob ");
        QTest::keyClicks(child<QLineEdit>(dialog, "password"), "pa55-word");
        press(dialog, QDialogButtonBox::Ok);

        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The typed text is parsed again for comparison, so the dialog must return the parsed
        // address, default port included.
        EXPECT_EQ(dialog.address(), parseAddress(c.typed));
        EXPECT_EQ(dialog.displayName(), "Bob");
        EXPECT_EQ(dialog.password(), "pa55-word");
        const CollabPreferences saved = CollabPreferences::load();
        EXPECT_EQ(saved.recentAddresses, c.after);
        EXPECT_EQ(saved.name, "Bob");
        EXPECT_EQ(saved.port, 9000) << "what the host dialog stored stays";
        EXPECT_EQ(saved.publicAddress, "relay.example.net:41234");
        const QSettings settings;
        for (const QString& key : settings.allKeys()) {
            EXPECT_FALSE(settings.value(key).toString().contains("pa55")) << key.toStdString();
        }
    }
}

TEST_F(JoinSessionDialogTest, UnparsableAddressKeepsTheDialogOpen)
{
    // Nothing, only blanks, the unusable port 0, and a part after "#" too short to be a
    // fingerprint.
    for (const char* typed : {"", "   ", "host:0", "host#123"}) {
        SCOPED_TRACE(typed);
        storeRecent({"a:1"});
        JoinSessionDialog dialog;
        dialog.show();
        auto* box = child<QComboBox>(dialog, "address");
        box->setEditText(typed);
        press(dialog, QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(child<QLabel>(dialog, "error")->isVisible());
        // A refused text leaves the default address, so the caller never gets one that was only
        // half read.
        EXPECT_EQ(dialog.address(), Address{});
        EXPECT_EQ(CollabPreferences::load().recentAddresses, QStringList{"a:1"});
    }
}

TEST_F(JoinSessionDialogTest, CancelChangesNoSetting)
{
    storeRecent({"a:1", "b:2"});
    JoinSessionDialog dialog;
    dialog.show();
    EXPECT_EQ(child<QComboBox>(dialog, "address")->count(), 2);
    // A valid new address, so it would go to the front of the list if Cancel saved anything.
    child<QComboBox>(dialog, "address")->setEditText("c:3");
    child<QLineEdit>(dialog, "name")->setText("Someone else");
    press(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    const CollabPreferences after = CollabPreferences::load();
    EXPECT_EQ(after.name, "Ada");
    EXPECT_EQ(after.recentAddresses, QStringList({"a:1", "b:2"}));
}

// Its layout counts the wrapped hint at its narrowest, which would open the dialog
// higher than its texts need at its width, the spare height an empty band around the
// hint. It opens as high as they need, the hint at the top, and a longer error line
// still shows whole.
TEST_F(JoinSessionDialogTest, OpensAsHighAsItsTextsNeedWithTheHintAtTheTop)
{
    JoinSessionDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto expectWhole = [&] {
        QCoreApplication::processEvents();
        // Compared for equality, because spare height would be as wrong here as missing height: it
        // would show as the empty band around the hint.
        EXPECT_EQ(dialog.height(), dialog.layout()->totalHeightForWidth(dialog.width()));
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // On the first call the error label is still hidden and is skipped; on the second it
            // is measured too.
            if (label->isVisible() && label->wordWrap()) {
                EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    };
    expectWhole();
    // Refused because of its fingerprint part, which brings up the error line. The dialog has to
    // adjust its height to it, and the second check measures that.
    child<QComboBox>(dialog, "address")->setEditText("host#123");
    press(dialog, QDialogButtonBox::Ok);
    ASSERT_TRUE(child<QLabel>(dialog, "error")->isVisible());
    SCOPED_TRACE("with the error shown");
    expectWhole();
}

} // namespace
} // namespace orvane::collab

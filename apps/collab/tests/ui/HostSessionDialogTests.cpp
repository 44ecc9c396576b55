/*
 * Checks the dialog that starts a session by filling in its fields, pressing its buttons and
 * comparing both its accessors and the stored preferences. The fixture finds widgets by object
 * name and presses the standard buttons. Preferences have to be saved before a dialog is built, as
 * its fields are filled from them on construction, and they are loaded anew after OK or Cancel to
 * see what was really written. One test also opens the join dialog, because both share the stored
 * name.
 */
#include <orvane/collab/HostSessionDialog.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/collab/CollabPreferences.h>
#include <orvane/collab/JoinSessionDialog.h>
#include <orvane/test/ScopedVariable.h>

#include "ui/DialogTest.h"

namespace orvane::collab {
namespace {

// 64 lower-case hex digits. A test enters them in upper case to see that the dialog stores the
// lower-case form.
const QByteArray kHostFingerprint = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Two interfaces with one address each; the label is expected to list them in this order.
std::vector<InterfaceRecord> twoLanInterfaces()
{
    return {{true, true, false, {QHostAddress("192.168.1.20")}}, {true, true, false, {QHostAddress("10.0.0.7")}}};
}

std::vector<InterfaceRecord> onlyLoopback()
{
    return {{true, true, true, {QHostAddress("127.0.0.1")}}};
}

using HostSessionDialogTest = test::DialogTest;

TEST_F(HostSessionDialogTest, PortChangeUpdatesBothLabels)
{
    // Set before the dialog is built, because its labels already list the addresses when it opens.
    setInterfaceSource(&twoLanInterfaces);
    HostSessionDialog dialog("Demo", nullptr);
    auto* network = child<QLabel>(dialog, "networkLabel");
    auto* internet = child<QLabel>(dialog, "internetLabel");
    EXPECT_EQ(network->text(), "Others on the same network join with: <b>192.168.1.20:7777</b>, <b>10.0.0.7:7777</b>");
    EXPECT_TRUE(internet->text().contains("<b>7777</b>"));

    child<QSpinBox>(dialog, "port")->setValue(9000);
    EXPECT_EQ(network->text(), "Others on the same network join with: <b>192.168.1.20:9000</b>, <b>10.0.0.7:9000</b>");
    EXPECT_TRUE(internet->text().contains("<b>9000</b>"));
    // The help text must not keep the former port anywhere, even outside the bold part.
    EXPECT_FALSE(internet->text().contains("7777"));

    // The interfaces change while the dialog is open and are read again with the next port change.
    // The value has to differ from 9000, since a spin box gives no signal when it is set to the
    // value it already has.
    setInterfaceSource(&onlyLoopback);
    child<QSpinBox>(dialog, "port")->setValue(9001);
    EXPECT_EQ(network->text(), "No network connection found - only this computer can join (127.0.0.1:9001).");
}

TEST_F(HostSessionDialogTest, StartsFromThePreferencesAndEscapesTheProjectName)
{
    CollabPreferences stored;
    stored.name = "Ada";
    // Below the field's range, so the spin box raises it to 1024 instead of showing 80.
    stored.port = 80;
    stored.publicAddress = "relay.example.net:41234";
    stored.save();
    HostSessionDialog dialog("<i>Demo</i> & Co", nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, "name")->text(), "Ada");
    EXPECT_EQ(child<QSpinBox>(dialog, "port")->value(), 1024) << "the field's minimum";
    EXPECT_EQ(child<QLineEdit>(dialog, "publicAddress")->text(), "relay.example.net:41234");
    bool escaped = false;
    // The label with the project name is not looked up by an object name, so all labels are
    // searched and one match is enough.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        escaped = escaped || label->text().contains("<b>&lt;i&gt;Demo&lt;/i&gt; &amp; Co</b>");
    }
    EXPECT_TRUE(escaped);
}

TEST_F(HostSessionDialogTest, UnparsablePublicAddressKeepsTheDialogOpen)
{
    HostSessionDialog dialog("Demo", nullptr);
    // Shown first, as isVisible would be false for a dialog that was never opened and the checks
    // below would not tell a refusal apart.
    dialog.show();
    // The port is above 65535, the highest there is, so the address cannot be parsed and OK must
    // be refused.
    child<QLineEdit>(dialog, "publicAddress")->setText("relay.example.net:99999");
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    auto* error = child<QLabel>(dialog, "error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains("host:port"));
    // The settings start empty, so a single key would show that something was saved before the
    // address was checked.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// A window counts a wrapped text at its narrowest, so it lets itself be made less
// high than its texts need at its width; on a laptop's screen (1,280 × 720) it even
// opens so, at most two thirds of the screen high. At either height the wrapped texts
// (the tunnel help the longest) keep the height they need, as the dialog opens and
// once its error line shows, nothing below covers the help, and the dialog still fits
// that screen with its title bar.
TEST_F(HostSessionDialogTest, ItsTextsStayWholeAndTheDialogFitsALaptopScreen)
{
    constexpr int kLaptopScreenHeight = 720;
    setInterfaceSource(&twoLanInterfaces);
    struct Case {
        const char* name;
        int height; // 0: as low as the dialog lets itself be made
    };
    // The first case asks for 720 * 2 / 3 = 480 pixels; the second asks for 0, which the dialog's
    // minimum height then limits.
    for (const Case c : {Case{"opened on a laptop's screen", kLaptopScreenHeight * 2 / 3}, Case{"made smallest", 0}}) {
        SCOPED_TRACE(c.name);
        HostSessionDialog dialog("Demo", nullptr);
        // At the least width the texts wrap into the most lines, which is the hardest case for
        // their height.
        dialog.resize(dialog.minimumWidth(), c.height);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* help = child<QLabel>(dialog, "internetLabel");
        auto* address = child<QLineEdit>(dialog, "publicAddress");
        const auto expectWhole = [&] {
            QCoreApplication::processEvents();
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                // The error label is hidden at first and has no laid-out height worth comparing,
                // so only visible wrapped labels count.
                if (label->isVisible() && label->wordWrap()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
                }
            }
            // Both positions are mapped to the dialog, since the widgets may sit in different
            // parents. QRect's bottom is the last row inside, so a field starting right below the
            // help still passes.
            const QRect helpArea(help->mapTo(&dialog, QPoint()), help->size());
            EXPECT_LT(helpArea.bottom(), address->mapTo(&dialog, QPoint()).y());
            // Leaves 40 pixels for the title bar, so the dialog itself may be at most 680 high.
            EXPECT_LE(dialog.height() + 40, kLaptopScreenHeight);
        };
        expectWhole();
        // Another port out of range, used here only to bring up the error line, which needs room
        // of its own.
        address->setText("relay.example.net:99999");
        press(dialog, QDialogButtonBox::Ok);
        ASSERT_TRUE(child<QLabel>(dialog, "error")->isVisible());
        SCOPED_TRACE("with the error shown");
        expectWhole();
    }
}

TEST_F(HostSessionDialogTest, AcceptSavesNamePortAndAddressButNotThePassword)
{
    CollabPreferences stored;
    // The host dialog has no field for these, so saving must carry over what was stored and not
    // write a fresh set of preferences.
    stored.recentAddresses = {"kept:1"};
    stored.save();

    HostSessionDialog dialog("Demo", nullptr);
    dialog.show();
    // The outer blanks are trimmed and the tab inside is dropped, which leaves "AdaL".
    child<QLineEdit>(dialog, "name")->setText("  Ada\tL ");
    child<QSpinBox>(dialog, "port")->setValue(9000);
    QTest::keyClicks(child<QLineEdit>(dialog, "password"), "pa55-word");
    // The address is cleaned in four ways: blanks are trimmed, the scheme is dropped in any letter
    // case, the host keeps its capital R, and the fingerprint becomes lower case.
    child<QLineEdit>(dialog, "publicAddress")
        ->setText(" ORVANE://Relay.example.net:41234#" + kHostFingerprint.toUpper() + " ");
    press(dialog, QDialogButtonBox::Ok);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.displayName(), "AdaL");
    EXPECT_EQ(dialog.password(), "pa55-word");
    EXPECT_EQ(dialog.port(), 9000);
    const QString normalised = "Relay.example.net:41234#" + kHostFingerprint;
    EXPECT_EQ(dialog.publicAddress(), normalised);

    const CollabPreferences saved = CollabPreferences::load();
    EXPECT_EQ(saved.name, "AdaL");
    EXPECT_EQ(saved.port, 9000);
    EXPECT_EQ(saved.publicAddress, normalised);
    EXPECT_EQ(saved.recentAddresses, QStringList{"kept:1"});
    const QSettings settings;
    // Looks for a part of the password in keys and values alike, so it would be found under any
    // name and inside a longer text.
    for (const QString& key : settings.allKeys()) {
        EXPECT_FALSE(key.contains("pa55") || settings.value(key).toString().contains("pa55")) << key.toStdString();
    }
}

// A host that gives no name, with no account name to go by, is the host, never a
// guest; the preferences keep no name, so joining later is as a guest again.
TEST_F(HostSessionDialogTest, NoNameGivenHostsAsHostAndJoinsAsGuest)
{
    // These are the usual variables for the account name on Unix and Windows. Both are without a
    // value before the dialogs are built, as a name found there could fill the fields.
    const orvane::test::ScopedVariable user("USER", std::nullopt);
    const orvane::test::ScopedVariable userName("USERNAME", std::nullopt);
    HostSessionDialog host("Demo", nullptr);
    host.show();
    auto* hostName = child<QLineEdit>(host, "name");
    EXPECT_EQ(hostName->text(), "");
    EXPECT_EQ(hostName->placeholderText(), "Host");
    // Only blanks and a tab, so the cleaned name is empty and the fallback applies.
    hostName->setText(" \t ");
    press(host, QDialogButtonBox::Ok);
    EXPECT_EQ(host.result(), QDialog::Accepted);
    EXPECT_EQ(host.displayName(), "Host");
    // The fallback is not stored. If "Host" were saved, the join dialog below would start with it
    // as the user's name.
    EXPECT_EQ(CollabPreferences::load().name, "");

    // Built after the host dialog was accepted, so it starts from the preferences that one has
    // just saved.
    JoinSessionDialog join;
    auto* joinName = child<QLineEdit>(join, "name");
    EXPECT_EQ(joinName->text(), "");
    EXPECT_EQ(joinName->placeholderText(), "Guest");
    EXPECT_EQ(join.displayName(), "Guest");
}

TEST_F(HostSessionDialogTest, EmptyPublicAddressIsSavedEmpty)
{
    CollabPreferences stored;
    // An old value is stored first, so the test can tell an address saved as empty from one that
    // was not saved at all.
    stored.publicAddress = "old.example.net:1";
    stored.save();
    HostSessionDialog dialog("Demo", nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "publicAddress")->clear();
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.publicAddress().isEmpty());
    EXPECT_TRUE(CollabPreferences::load().publicAddress.isEmpty());
}

TEST_F(HostSessionDialogTest, CancelChangesNoSetting)
{
    CollabPreferences stored;
    stored.name = "Ada";
    stored.port = 9000;
    stored.save();
    HostSessionDialog dialog("Demo", nullptr);
    dialog.show();
    child<QLineEdit>(dialog, "name")->setText("Someone else");
    child<QSpinBox>(dialog, "port")->setValue(9100);
    // The changed name and port would both be valid, so only Cancel keeps them from being stored.
    press(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    const CollabPreferences after = CollabPreferences::load();
    EXPECT_EQ(after.name, "Ada");
    EXPECT_EQ(after.port, 9000);
}

} // namespace
} // namespace orvane::collab

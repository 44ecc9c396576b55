/*
 * Sends hand-built Qt events to a VulkanViewport and checks what reaches its input state and its
 * client. Most tests use the fixture's own viewport through mouse(), key() and send(), which
 * deliver synchronously, so a result can be read on the next line. RecordingClient notes the calls
 * the viewport makes and answers its questions about presses and drops. The tests about host
 * windows and containers build a second, embedded viewport, because there the events start at
 * another object and have to find their way to it.
 */
#include <orvane/appcommon/VulkanViewport.h>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/WindowTest.h>

#include "viewport/QtInputMapping.h"
#include "window/ViewportTestClient.h"

namespace orvane::app {
namespace {

// Records the reports a viewport makes; claims left presses on request.
class RecordingClient final : public ViewportClient {
public:
    void viewportTick(float, const InputState&, bool) override {}
    const Scene* viewportScene() const override { return nullptr; }
    CameraView viewportCamera(float aspect) const override { return drawing.viewportCamera(aspect); }
    render::RenderSettings viewportSettings() const override { return drawing.viewportSettings(); }
    void viewportClicked(glm::vec2) override { ++clicks; }
    // The answer is the same for any button, so a test has to set claim before it sends the press.
    bool viewportMousePressed(glm::vec2, Qt::MouseButton, Qt::KeyboardModifiers) override { return claim; }
    void viewportMouseReleased(glm::vec2, Qt::MouseButton) override { ++releases; }
    bool viewportKeyPressed(int key, Qt::KeyboardModifiers) override
    {
        keys.push_back(key);
        // False leaves the key unclaimed; the embedded-viewport test relies on this when it
        // expects B to go on to the focused widget.
        return false;
    }
    bool viewportAcceptsDrop(const QList<QUrl>& urls) override
    {
        // Exactly one URL is wanted, and the ending is compared case-sensitively:
        // "/tmp/Crate.gltf" passes, while an empty list, two models or a .png do not.
        return urls.size() == 1 && urls.front().path().endsWith(".gltf");
    }
    // Appends, so a drop delivered twice would show up as a second entry in the list the tests
    // compare.
    void viewportDropped(const QList<QUrl>& urls, glm::vec2) override { dropped += urls; }
    void viewportPointerLeft() override { ++pointerLeft; }

    // Lends its camera and render settings only; its scene is not passed on, since viewportScene()
    // above returns null.
    test::ViewportTestClient drawing;
    bool claim = false;
    int clicks = 0;
    int releases = 0;
    int pointerLeft = 0;
    std::vector<int> keys;
    QList<QUrl> dropped;
};

// A focusable widget that counts the key presses it receives.
class KeyCounter final : public QWidget {
public:
    KeyCounter() { setFocusPolicy(Qt::StrongFocus); }
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        ++presses;
        // The base handler ignores the key, so it still travels on to the parent widget as it
        // would from a plain QWidget.
        QWidget::keyPressEvent(event);
    }
};

// Counts the mouse events that get past the application's filters to a widget.
class MouseEventCounter final : public QObject {
public:
    int events = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            ++events;
            break;
        default:
            break;
        }
        // False lets the event continue to the widget, so counting does not change what happens to
        // it.
        return false;
    }
};

class ViewportInputTest : public orvane::test::XvfbWindowTest {
protected:
    // `button` is the one that caused the event and `buttons` are those held after it: a left
    // press passes Left and Left, a move NoButton and Left, the release Left and NoButton. The
    // global position is derived from the local one, so the two agree.
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, position, viewport_.mapToGlobal(position), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&viewport_, &event);
    }
    void key(QEvent::Type type, int code, bool autoRepeat = false)
    {
        QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&viewport_, &event);
    }
    void send(QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(&viewport_, &event);
    }

    // The viewport is built from the context and the client, so it is declared last; members are
    // destroyed in reverse order and it goes before both.
    AppContext context_{AppOptions{}};
    RecordingClient client_;
    VulkanViewport viewport_{context_, client_};
};

TEST_F(ViewportInputTest, ClicksDragsAndClaimedPresses)
{
    viewport_.resize(100, 80);
    struct Case {
        const char* name;
        QPointF moveBy;
        bool claim;
        int clicks;
        bool leftDownWhilePressed;
    };
    // Distance here is the sum of both axes: {3, 1} gives 4 and {3, 2} gives 5, whereas their
    // straight-line lengths would be about 3.2 and 3.6. The two cases sit on either side of the
    // limit, so a changed threshold or another way of measuring breaks one of them.
    const Case cases[] = {
        {"distance 4 is a click", {3, 1}, false, 1, true},
        {"distance 5 is a drag", {3, 2}, false, 0, true},
        {"claimed press", {0, 0}, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One client and one viewport serve all the cases, so the claim and both counters are set
        // afresh here.
        client_.claim = c.claim;
        client_.clicks = 0;
        client_.releases = 0;
        const QPointF start(40, 30);
        mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        // A claimed press belongs to the client and must not show as a held button in the input
        // state.
        EXPECT_EQ(viewport_.input().isDown(MouseButton::Left), c.leftDownWhilePressed);
        mouse(QEvent::MouseMove, start + c.moveBy, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, start + c.moveBy, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(client_.clicks, c.clicks);
        EXPECT_EQ(client_.releases, 1) << "releases are reported, claimed or not";
        // The button has to be up again before the next case, which presses it on the same
        // viewport.
        EXPECT_FALSE(viewport_.input().isDown(MouseButton::Left));
    }
}

TEST_F(ViewportInputTest, KeysWheelAndAutoRepeat)
{
    key(QEvent::KeyPress, Qt::Key_W);
    key(QEvent::KeyPress, Qt::Key_W, true);
    EXPECT_TRUE(viewport_.input().isDown(Key::W));
    EXPECT_EQ(viewport_.input().pressCount(Key::W), 1u) << "a repeat is no new press";
    EXPECT_EQ(client_.keys, (std::vector<int>{Qt::Key_W, Qt::Key_W})) << "repeats still reach the client";
    key(QEvent::KeyPress, Qt::Key_F1);
    key(QEvent::KeyRelease, Qt::Key_W);
    EXPECT_FALSE(viewport_.input().isDown(Key::W));

    // Qt reports 120 units of angle for one notch of an ordinary wheel, so 240 has to arrive as
    // 2.0.
    QWheelEvent wheel(QPointF(10, 10), viewport_.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&viewport_, &wheel);
    EXPECT_FLOAT_EQ(viewport_.input().scrollDelta(), 2.0f);

    // Every engine key has a Qt key, and no Qt key outside the table reaches the state.
    std::array<int, kKeyCount> hits{};
    // Steps through 0 to 0x7f, jumps to 0x1000000, where Qt's non-character keys begin, and goes
    // on to 0x1000060. The break below ends the loop there, so the bound in the loop condition is
    // not reached and the large gap between the ranges costs nothing.
    for (int code = 0; code < 0x2000000; code = code < 0x7f ? code + 1 : (code < 0x1000000 ? 0x1000000 : code + 1)) {
        if (code > 0x1000060) {
            break;
        }
        if (const auto mapped = engineKey(code)) {
            // The key's value is the index, so Key values have to run from 0 to kKeyCount - 1.
            ++hits[static_cast<std::size_t>(*mapped)];
        }
    }
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        // A count of 0 means a key that cannot be typed, and a higher one means two Qt codes
        // sharing a key. Enter is the exception with 2, as Qt has separate codes for Return and
        // the keypad's Enter.
        EXPECT_EQ(hits[i], static_cast<Key>(i) == Key::Enter ? 2 : 1) << "key " << i;
    }
}

TEST_F(ViewportInputTest, LeavingOrLookingAwayReleasesHeldKeys)
{
    struct Case {
        const char* name;
        // Runs only after the loop has pressed W, so each case begins with a key that is really
        // held.
        std::function<void()> turnAway;
    };
    const Case cases[] = {
        {"pointer leaves", [&] { send(QEvent::Leave); }},
        {"application deactivated",
         [&] {
             QEvent event(QEvent::ApplicationDeactivate);
             // Goes to the application object, not to the viewport, which has to learn of it from
             // there.
             QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
         }},
        {"focus out",
         [&] {
             QFocusEvent event(QEvent::FocusOut);
             QCoreApplication::sendEvent(&viewport_, &event);
         }},
        {"press in another window",
         [&] {
             // Leave ends the hover the loop began and drops its W. The press and the new W that
             // follow are therefore made with no pointer over the viewport, and the click in the
             // other window has to end that state too.
             send(QEvent::Leave);
             mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
             key(QEvent::KeyPress, Qt::Key_W);
             // This window is never shown; sendEvent() needs only the object, and application-wide
             // event filters run for it as well.
             QWindow other;
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             QCoreApplication::sendEvent(&other, &press);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(QEvent::Enter);
        key(QEvent::KeyPress, Qt::Key_W);
        // Without this check a viewport that ignored W altogether would pass. It also shows that a
        // new Enter engages the viewport again after the previous case turned it away.
        ASSERT_TRUE(viewport_.input().isDown(Key::W));
        // The count grows across the cases, so only the change within this one is compared.
        const int leftBefore = client_.pointerLeft;
        c.turnAway();
        EXPECT_FALSE(viewport_.input().isDown(Key::W));
        EXPECT_GT(client_.pointerLeft, leftBefore) << "the client's hover ends";
    }
}

// An embedded viewport with the pointer over it: keys typed into a text field stay
// the field's; with any other widget focused they reach the viewport.
TEST_F(ViewportInputTest, KeysOfTheHostWindowReachAnEngagedViewportUnlessTypingText)
{
    auto* embedded = new VulkanViewport(context_, client_);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* plain = new KeyCounter;
    layout->addWidget(field);
    layout->addWidget(plain);
    // The container takes ownership of the embedded window and the layout gives the container to
    // `window`, so everything made with new here goes when `window` does, while the fixture's
    // context and client still exist.
    QWidget* container = QWidget::createWindowContainer(embedded);
    container->setMinimumSize(64, 48);
    layout->addWidget(container);
    embedded->setInputContainer(container);
    window.show();
    window.activateWindow();
    // A widget has keyboard focus only in the active window, so the focusWidget() checks below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWindow* host = window.windowHandle();
    QEvent enter(QEvent::Enter);
    // Engages the embedded viewport without moving the real pointer.
    QCoreApplication::sendEvent(embedded, &enter);

    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    // The key is given to the host's QWindow, not to a widget, so it takes the route of a typed
    // key: to the window first and from there to whichever widget has focus.
    QTest::keyPress(host, Qt::Key_W, Qt::NoModifier);
    EXPECT_FALSE(embedded->input().isDown(Key::W));
    EXPECT_EQ(field->text(), "w") << "the field keeps its key";
    // Released before the focus moves, so that the next W is a fresh press and not one left over
    // from the field.
    QTest::keyRelease(host, Qt::Key_W, Qt::NoModifier);

    plain->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), plain);
    QTest::keyPress(host, Qt::Key_W, Qt::NoModifier);
    EXPECT_TRUE(embedded->input().isDown(Key::W));
    EXPECT_EQ(plain->presses, 0) << "movement keys are kept from the focused widget";
    QTest::keyClick(host, Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(plain->presses, 1) << "other keys go on when the client does not take them";
    QTest::keyRelease(host, Qt::Key_W, Qt::NoModifier);
    EXPECT_FALSE(embedded->input().isDown(Key::W));
    // The second W went to the viewport, so the text still holds just the first.
    EXPECT_EQ(field->text(), "w");
}

TEST_F(ViewportInputTest, FileDropsAreTheClientsToAcceptPlainTextIsNot)
{
    struct Case {
        const char* name;
        QMimeData* data;
        bool accepted;
    };
    QMimeData model;
    model.setUrls({QUrl::fromLocalFile("/tmp/Crate.gltf")});
    QMimeData image;
    image.setUrls({QUrl::fromLocalFile("/tmp/Crate.png")});
    QMimeData text;
    // The text ends in .gltf on purpose: it must be refused because it carries no URL, not because
    // of its name.
    text.setText("Crate.gltf");
    for (const Case& c : {Case{"a model the client takes", &model, true}, Case{"a file it refuses", &image, false},
                          Case{"plain text", &text, false}}) {
        SCOPED_TRACE(c.name);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, c.data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event can only be the handler's doing.
        enter.ignore();
        QCoreApplication::sendEvent(&viewport_, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        if (c.accepted) {
            // The drag offers both copy and move; copy must be chosen, so that the source is not
            // asked to give up its file.
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        }
    }
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &model, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewport_, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // One entry in all: the drag-enter events above asked the client but dropped nothing.
    EXPECT_EQ(client_.dropped, (QList<QUrl>{QUrl::fromLocalFile("/tmp/Crate.gltf")}));
}

TEST_F(ViewportInputTest, RightButtonLookHidesAndRecentresThePointer)
{
    viewport_.resize(200, 160);
    viewport_.show();
    // The pointer is a matter for the X server, so this test needs a window that is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewport_));
    // The middle of the 200 by 160 window set above. The move below goes 60 pixels right, to (160,
    // 80), and the pointer has to come back here.
    const QPoint centre(100, 80);
    QTest::mousePress(&viewport_, Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_EQ(viewport_.cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(&viewport_, centre + QPoint(60, 0));
    // Polled for up to two seconds, because moving the pointer is a round trip through the X
    // server.
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), viewport_.mapToGlobal(centre), 2000);
    QTest::mouseRelease(&viewport_, Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_EQ(viewport_.cursor().shape(), Qt::ArrowCursor);
}

// With ORVANE_POINTER_PASSTHROUGH=1 the mouse goes to the container, and reaches the
// viewport only through it; any other value leaves the viewport its own mouse. Files
// dragged over the container are the viewport's either way.
TEST_F(ViewportInputTest, PointerPassthroughRoutesTheContainersMouseToTheViewport)
{
    struct Case {
        const char* name;
        std::optional<std::string> variable;
        bool passthrough;
    };
    const Case cases[] = {
        {"set to 1", "1", true},
        {"set to 0", "0", false},
        {"not a number", "yes", false},
        {"unset", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the viewport and its container are made and kept for the whole pass, so it
        // does not matter which step reads it.
        const orvane::test::ScopedVariable variable("ORVANE_POINTER_PASSTHROUGH", c.variable);
        // A new client for each case, so its counts and drops start from nothing. It and the
        // counter are declared before the container and so outlive the viewport that the container
        // owns.
        RecordingClient client;
        MouseEventCounter reached;
        auto* embedded = new VulkanViewport(context_, client);
        const std::unique_ptr<QWidget> container(QWidget::createWindowContainer(embedded));
        container->resize(100, 80);
        embedded->resize(100, 80);
        // Installed before setInputContainer(): Qt calls the newest filter on an object first, so
        // one added there would run ahead of this counter, which sees only what is left over.
        container->installEventFilter(&reached);
        embedded->setInputContainer(container.get());
        EXPECT_EQ(embedded->flags().testFlag(Qt::WindowTransparentForInput), c.passthrough);
        // Without tracking, Qt sends a widget no moves while no button is held, and the viewport
        // would miss plain hovering.
        EXPECT_EQ(container->hasMouseTracking(), c.passthrough);
        EXPECT_TRUE(container->acceptDrops());

        // Hides the fixture's send() and aims at the container, so that anything the viewport
        // learns of the mouse has come through it.
        const auto send = [&](QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, position, container->mapToGlobal(position), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(container.get(), &event);
        };
        send(QEvent::MouseButtonPress, {40, 30}, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(embedded->input().isDown(MouseButton::Left), c.passthrough);
        // From (40, 30) to (42, 31) is a distance of 3, within the limit for a click, so a routed
        // press and release count as one.
        send(QEvent::MouseMove, {42, 31}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {42, 31}, Qt::LeftButton, Qt::NoButton);
        QWheelEvent wheel(QPointF(10, 10), container->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(container.get(), &wheel);
        EXPECT_EQ(client.clicks, c.passthrough ? 1 : 0);
        EXPECT_EQ(client.releases, c.passthrough ? 1 : 0);
        EXPECT_FLOAT_EQ(embedded->input().scrollDelta(), c.passthrough ? 1.0f : 0.0f);
        // The four are the press, the move, the release and the wheel; each is either consumed for
        // the viewport or left to the container, not both.
        EXPECT_EQ(reached.events, c.passthrough ? 0 : 4) << "the viewport consumes what it takes";

        QMimeData model;
        model.setUrls({QUrl::fromLocalFile("/tmp/Crate.gltf")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &model, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(container.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &model, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(container.get(), &drop);
        EXPECT_EQ(client.dropped, (QList<QUrl>{QUrl::fromLocalFile("/tmp/Crate.gltf")}));
    }
}

} // namespace
} // namespace orvane::app

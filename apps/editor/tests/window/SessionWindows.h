#pragma once

// Editor windows in a live session over 127.0.0.1, shared by the window test
// programs: a window hosting on a free port, and a client joined to a window's
// session as the shell hands one over. Each waits for the session's answer and fails
// the running test when none comes. Main thread only.

#include <memory>

#include <QString>
#include <QTest>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/editor/EditorWindow.h>

namespace orvane::editor {

inline constexpr int kSessionWaitMs = 10000;

// Hosts on a free port of 127.0.0.1 and waits until the window's own join was admitted.
inline void hostOnLoopback(EditorWindow& window, const QString& password = {})
{
    EditorWindow::HostOptions options;
    options.port = 0;
    options.localOnly = true;
    options.displayName = QStringLiteral("Host");
    options.password = password;
    auto started = window.startHosting(options);
    ASSERT_TRUE(started.has_value()) << started.error().message;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.inSession(); }, kSessionWaitMs));
}

struct JoinedClient {
    std::unique_ptr<collab::CollabClient> client;
    nlohmann::json scene;
    unsigned long long sequence = 0;
};

// Joins the session `server` hosts as `name`, as the shell's join does.
inline JoinedClient joinSession(const collab::SessionHost& server, const QString& name, const QString& password = {})
{
    JoinedClient result{std::make_unique<collab::CollabClient>(), {}, 0};
    bool joined = false;
    const auto connection = QObject::connect(result.client.get(), &collab::CollabClient::joined,
                                             [&](const nlohmann::json& scene, unsigned long long sequence) {
                                                 result.scene = scene;
                                                 result.sequence = sequence;
                                                 joined = true;
                                             });
    result.client->connectTo({QStringLiteral("127.0.0.1"), server.port(), server.fingerprint()}, name, password);
    EXPECT_TRUE(QTest::qWaitFor([&] { return joined; }, kSessionWaitMs));
    QObject::disconnect(connection);
    return result;
}

inline JoinedClient joinSession(EditorWindow& host, const QString& name, const QString& password = {})
{
    return joinSession(*host.sessionServer(), name, password);
}

} // namespace orvane::editor

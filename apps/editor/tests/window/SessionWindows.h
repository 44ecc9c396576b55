#pragma once

// Editor windows in a live session over 127.0.0.1, shared by the window test
// programs: a window hosting on a free port, a session host without a window, and a
// client joined to a session as the shell hands one over. Each waits for the
// session's answer and fails the running test when none comes. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <QHostAddress>
#include <QString>
#include <QTest>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabServer.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/Uuid.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane::editor {

// A small session's answer on a loaded machine under the sanitizers; a wait that is
// answered returns at once.
inline constexpr int kSessionWaitMs = 60000;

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

// Entities numbered from 1 as their identifiers, named "Entity <n>": scenes made
// alike on two sides hold the same entities.
inline void addEntities(Scene& scene, int count)
{
    for (int i = 1; i <= count; ++i) {
        scene.createEntity("Entity " + std::to_string(i), Uuid(std::uint64_t(i)));
    }
}

// The name of entity `id` in a scene document; "(none)" when it holds no such entity.
inline std::string nameInDocument(const nlohmann::json& document, Uuid id)
{
    for (const nlohmann::json& entity : document.value("entities", nlohmann::json::array())) {
        if (entity.value("uuid", std::string()) == id.toString()) {
            return entity.value("name", std::string());
        }
    }
    return "(none)";
}

// A session host without a window on a free port of 127.0.0.1, started on `scene`
// with `folder` as its project; null, with a test failure, when it cannot start.
inline std::unique_ptr<collab::SessionHost> hostWithoutWindow(const Scene& scene, const std::filesystem::path& folder)
{
    auto identity = collab::loadOrCreateHostIdentity(collab::defaultIdentityFolder());
    EXPECT_TRUE(identity.has_value()) << identity.error().message;
    if (!identity) {
        return nullptr;
    }
    collab::CollabServer::Options options;
    options.port = 0;
    options.bindAddress = QHostAddress(QHostAddress::LocalHost);
    options.projectRoot = QString::fromStdString(folder.string());
    options.certificate = identity->certificate;
    options.privateKey = identity->privateKey;
    options.fingerprint = identity->fingerprint;
    auto host = std::make_unique<collab::SessionHost>();
    const auto started = host->start(options, SceneSerializer::toJson(scene));
    EXPECT_TRUE(started.has_value()) << started.error().message;
    return started ? std::move(host) : nullptr;
}

struct JoinedClient {
    std::unique_ptr<collab::CollabClient> client;
    nlohmann::json scene;
    unsigned long long sequence = 0;
    bool admitted = false; // within the wait; a test that goes on with the client asserts it
};

// Joins the session `server` hosts as `name`, as the shell's join does, waiting up to
// `waitMs` for the host to admit it.
inline JoinedClient joinSession(const collab::SessionHost& server, const QString& name, const QString& password = {},
                                int waitMs = kSessionWaitMs)
{
    JoinedClient result{std::make_unique<collab::CollabClient>(), {}, 0};
    const auto connection = QObject::connect(result.client.get(), &collab::CollabClient::joined,
                                             [&](const nlohmann::json& scene, unsigned long long sequence) {
                                                 result.scene = scene;
                                                 result.sequence = sequence;
                                                 result.admitted = true;
                                             });
    result.client->connectTo({QStringLiteral("127.0.0.1"), server.port(), server.fingerprint()}, name, password);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.admitted; }, waitMs)) << "not admitted within " << waitMs << " ms";
    QObject::disconnect(connection);
    return result;
}

inline JoinedClient joinSession(EditorWindow& host, const QString& name, const QString& password = {})
{
    return joinSession(*host.sessionServer(), name, password);
}

} // namespace orvane::editor

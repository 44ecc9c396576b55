#pragma once

// One participant of a session test as the editor sets it up: a project folder, the
// open scene, a client and, once the client joined, a session glue on them, with
// counts of the session's signals. The session goes before the client, as in the
// editor.

#include <memory>
#include <string>

#include <QTest>
#include <nlohmann/json.hpp>

#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabSession.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "session/assets/AssetTestProject.h"
#include "wire/SceneDigest.h"

namespace orvane::collab::test {

struct SessionMember {
    explicit SessionMember(std::string sceneName = "Untitled") : scene(std::move(sceneName)) {}

    // Connects; the session is made and begun when the welcome arrives.
    void connect(const Address& address, const QString& name)
    {
        client.setProjectRoot(project.root());
        QObject::connect(
            &client, &CollabClient::joined, [this](const nlohmann::json& document, unsigned long long seq) {
                session = std::make_unique<CollabSession>(client, scene, nullptr, project.root());
                QObject::connect(session.get(), &CollabSession::remoteChange, [this] { ++remoteChanges; });
                QObject::connect(session.get(), &CollabSession::resyncing, [this] { ++resyncs; });
                QObject::connect(session.get(), &CollabSession::assetsArrived, [this] { ++assetsArrived; });
                session->begin(document, seq);
            });
        client.connectTo(address, name, {});
    }
    bool waitJoined()
    {
        return QTest::qWaitFor([&] { return session != nullptr; }, 10'000);
    }

    QString digest() const { return sceneDigest(SceneSerializer::toJson(scene)); }
    std::string nameOf(std::uint64_t uuid) const
    {
        const Entity entity = scene.findByUuid(Uuid(uuid));
        return scene.isValid(entity) ? scene.nameOf(entity) : std::string();
    }

    AssetTestProject project;
    Scene scene;
    CollabClient client;
    std::unique_ptr<CollabSession> session;
    int remoteChanges = 0;
    int resyncs = 0;
    int assetsArrived = 0;
};

} // namespace orvane::collab::test

#pragma once

// The fixture of the host's suites: a session host (CollabServer) on the test's own
// thread, raw participants that connect and join it over 127.0.0.1, and the host's
// warnings as logged.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/collab/CollabServer.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>

#include "CollabTestEnvironment.h"
#include "RawParticipant.h"

namespace orvane::collab::test {

// A scene "Main" of `entities` entities named "Entity <i>", with identifiers 1, 2, …
inline nlohmann::json sceneDocument(int entities = 1)
{
    Scene scene("Main");
    for (int i = 0; i < entities; ++i) {
        scene.createEntity("Entity " + std::to_string(i), Uuid(static_cast<std::uint64_t>(i) + 1));
    }
    return SceneSerializer::toJson(scene);
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() { ensureApplication(); }

    void startHost(const CollabServer::Options& options, const nlohmann::json& scene = sceneDocument())
    {
        const auto started = server_.start(options, scene);
        ASSERT_TRUE(started.has_value()) << started.error().message;
    }
    std::unique_ptr<RawParticipant> connect(const QHostAddress& from = QHostAddress::LocalHost)
    {
        auto participant = std::make_unique<RawParticipant>(server_.port(), from);
        EXPECT_TRUE(participant->waitEncrypted());
        return participant;
    }
    std::unique_ptr<RawParticipant> join(const std::string& name, const std::string& password = {})
    {
        auto participant = connect();
        participant->hello(name, password);
        EXPECT_TRUE(participant->receives("welcome", 10'000));
        return participant;
    }
    std::vector<std::string> warnings() const { return log_.texts(LogLevel::Warn, "Collab"); }
    bool warned(const std::string& text) const
    {
        const auto all = warnings();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    orvane::test::LogCapture log_;
    CollabServer server_;
};

} // namespace orvane::collab::test

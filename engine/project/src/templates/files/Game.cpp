// Gameplay of the Platformer template. The editor rebuilds and reloads this file
// when you save it, even during play.
#include "orvane/Script.hpp"

#include <cmath>
#include <string>

using namespace orvane::script;

// Runs and jumps with the character controller, collects coins, draws the HUD.
class Player : public Behaviour {
public:
    void start() override
    {
        spawn = position();
        total = static_cast<int>(findAll("Coin").size());
    }

    void update(float) override
    {
        const float speed = param("speed", 5.0f);
        Vec3 velocity{0.0f, 0.0f, 0.0f};
        if (keyDown(Key::W) || keyDown(Key::Up)) {
            velocity.z -= speed;
        }
        if (keyDown(Key::S) || keyDown(Key::Down)) {
            velocity.z += speed;
        }
        if (keyDown(Key::A) || keyDown(Key::Left)) {
            velocity.x -= speed;
        }
        if (keyDown(Key::D) || keyDown(Key::Right)) {
            velocity.x += speed;
        }
        move(velocity);
        if (keyDown(Key::Space) && grounded()) {
            jump(param("jump", 6.5f));
        }

        const Vec3 chest = position() + Vec3{0.0f, 0.9f, 0.0f};
        for (Entity coin : findAll("Coin")) {
            if ((positionOf(coin) - chest).length() < 1.1f) {
                destroy(coin);
                ++collected;
            }
        }
        if (position().y < -10.0f) {
            setPosition(spawn);
        }

        drawRect(16, 16, 230, 44, Vec3{0.05f, 0.06f, 0.08f}, 0.6f);
        drawText("Coins: " + std::to_string(collected) + " / " + std::to_string(total), 28, 24, 26,
                 Vec3{1.0f, 0.85f, 0.35f});
        if (total > 0 && collected >= total) {
            const Vec3 screen = screenSize();
            drawText("All coins collected!", screen.x * 0.5f - 230.0f, screen.y * 0.4f, 48);
        }
    }

private:
    Vec3 spawn{0.0f, 0.0f, 0.0f};
    int total = 0;
    int collected = 0;
};
ORVANE_BEHAVIOUR(Player);

// Keeps the camera behind and above the player.
class FollowCamera : public Behaviour {
public:
    void update(float dt) override
    {
        const Entity player = find("Player");
        if (player == kNoEntity) {
            return;
        }
        const Vec3 target = positionOf(player) + Vec3{0.0f, 4.5f, 7.5f};
        // Same share of the distance per second at any frame rate.
        const float share = 1.0f - std::exp(-6.0f * dt);
        setPosition(position() + (target - position()) * share);
    }
};
ORVANE_BEHAVIOUR(FollowCamera);

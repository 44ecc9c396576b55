#pragma once

// Bullet keeps some settings in process-wide variables. While at least one physics
// world exists they hold ours: the contact-started callback that reports touching
// pairs to each world's collector, the contact-added callback that smooths contacts
// on the inner edges of terrain meshes, friction combined as sqrt(f1 * f2), restitution
// combined as max(r1, r2), and half a second of rest before a body sleeps. The
// first world installs them and the last one restores what was there before, so
// worlds may be created and destroyed in any order, from any thread.

namespace orvane::physics {

// Seconds a body must stay below its sleeping thresholds before it sleeps.
inline constexpr float kTimeBeforeSleep = 0.5f;

class BulletGlobals {
public:
    BulletGlobals();
    ~BulletGlobals();
    BulletGlobals(const BulletGlobals&) = delete;
    BulletGlobals& operator=(const BulletGlobals&) = delete;
};

} // namespace orvane::physics

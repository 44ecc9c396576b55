/*
 * Moves an upright capsule through a Bullet world with its own sweeps and contact tests rather
 * than the solver. One extendedUpdate slides the capsule along its velocity, pushes it out of
 * overlaps, derives the ground state from fresh contacts, presses its weight on the floor, tries
 * floor sticking and stairs, then reports new touches. position_ is the bottom of the character,
 * while Bullet gets the capsule's centre. The contact, ground and touch records keep raw object
 * pointers between updates, which forgetObject clears for one object. The ground velocity is not
 * refreshed by the update; updateGroundVelocity does that.
 */
#include "physics/character/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/BulletMath.h"

namespace orvane::physics {
namespace {

// Slope limits closer to zero than this switch the slope test off.
constexpr float kNoSlopeLimitCos = 0.9999f;
// Contacts this much beyond the padding still count as touching.
constexpr float kTouchSlack = 0.01f;
constexpr int kRecoveryIterations = 3;
constexpr float kTiny = 1e-6f;

glm::vec3 horizontal(const glm::vec3& v)
{
    return {v.x, 0.0f, v.z};
}

bool isNearZero(const glm::vec3& v, float epsilon = kTiny)
{
    return glm::dot(v, v) <= epsilon * epsilon;
}

// Gives the linear velocity plus the part that spin adds at this point. Static bodies and objects
// that are not rigid bodies count as resting; kinematic bodies keep their velocity, so moving
// platforms are felt.
glm::vec3 velocityAt(const btCollisionObject& object, const glm::vec3& point)
{
    const btRigidBody* body = btRigidBody::upcast(&object);
    if (body == nullptr || body->isStaticObject()) {
        return glm::vec3(0.0f);
    }
    return toGlm(body->getVelocityInLocalPoint(toBullet(point) - body->getCenterOfMassPosition()));
}

// The nearest blocking hit of a sweep: triggers do not block, and surfaces the
// character moves along or away from are passed.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    // The two ends must differ, because a zero difference has no direction to normalise; sweep()
    // turns near-zero displacements away first.
    SweepCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to),
          direction_((to - from).normalized())
    {
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (!result.m_hitCollisionObject->hasContactResponse()) {
            // Returning the current closest fraction leaves the search range as it is, so the
            // sweep goes on looking behind the ignored object.
            return m_closestHitFraction;
        }
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A blocking normal points against the motion. Walking along +x on a floor with normal (0,
        // 1, 0) gives 0, so the floor underfoot does not stop the walk; the small margin absorbs
        // rounding.
        if (normal.dot(direction_) > -1e-4f) {
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    btVector3 direction_;
};

// Collects the objects whose broadphase boxes overlap the queried box. Returning true keeps the
// query running to its end.
class CandidateCollector final : public btBroadphaseAabbCallback {
public:
    explicit CandidateCollector(std::vector<const btCollisionObject*>& out) : out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        out_.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }

private:
    std::vector<const btCollisionObject*>& out_;
};

// Reduces the contact points of one object pair to the one with the smallest distance, which is
// the deepest when they overlap. Nothing resets the result, so each pair needs a new gatherer.
class ContactGatherer final : public btCollisionWorld::ContactResultCallback {
public:
    ContactGatherer(const btCollisionObject& probe, float threshold) : probe_(probe)
    {
        // Lets points across a gap of up to this size be reported too, so a distance may be
        // positive.
        m_closestDistanceThreshold = threshold;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // The normal points from B towards A; turn it to point at the character.
        const bool probeIsA = a->getCollisionObject() == &probe_;
        const glm::vec3 normal = toGlm(point.m_normalWorldOnB) * (probeIsA ? 1.0f : -1.0f);
        const glm::vec3 onA = toGlm(point.m_positionWorldOnA);
        const glm::vec3 onB = toGlm(point.m_positionWorldOnB);
        const float length = glm::length(normal);
        // The comparison is negated so that a NaN length is rejected along with a degenerate
        // normal.
        if (!(length > 0.5f) || !std::isfinite(point.getDistance())) {
            return 0;
        }
        if (!found || point.getDistance() < distance) {
            found = true;
            distance = point.getDistance();
            this->normal = normal / length;
            pointOnCharacter = probeIsA ? onA : onB;
            pointOnOther = probeIsA ? onB : onA;
        }
        return 0;
    }

    // The other result fields mean something only once this is true. A negative distance is an
    // overlap.
    bool found = false;
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
    glm::vec3 pointOnCharacter{0.0f};
    glm::vec3 pointOnOther{0.0f};

private:
    const btCollisionObject& probe_;
};

} // namespace

// Bullet measures a capsule's height between its cap centres, hence total height minus two radii:
// height 1.8 and radius 0.3 give 1.2. If the radii use up the height, it becomes 0 and the capsule
// a sphere.
CharacterMover::CharacterMover(btCollisionWorld& world, const CharacterShape& shape, const glm::vec3& position,
                               const CharacterTuning& tuning)
    : world_(world),
      shape_(shape),
      tuning_(tuning),
      cosMaxSlope_(std::cos(shape.maxSlopeRadians)),
      capsule_(shape.radius, std::max(0.0f, shape.height - 2.0f * shape.radius)),
      position_(position)
{
    // The probe keeps only a pointer to capsule_, so the capsule must live as long as the probe is
    // used.
    probe_.setCollisionShape(&capsule_);
}

glm::vec3 CharacterMover::centreAt(const glm::vec3& position) const
{
    return position + glm::vec3(0.0f, shape_.height / 2.0f, 0.0f);
}

// A smaller normal.y means a steeper surface. With a 45 degree limit (cosine about 0.707), a 60
// degree slope with normal.y 0.5 is steep. Walls and downward-facing surfaces count as steep too.
bool CharacterMover::isSteep(const glm::vec3& normal) const
{
    return cosMaxSlope_ < kNoSlopeLimitCos && normal.y < cosMaxSlope_;
}

// Sweeps the capsule from a bottom position and returns the nearest blocking hit. The hit is
// written only when the result is true; its fraction is the share of the displacement covered
// before contact.
bool CharacterMover::sweep(const glm::vec3& from, const glm::vec3& displacement, SweepHit& hit) const
{
    if (isNearZero(displacement)) {
        return false;
    }
    const btVector3 start = toBullet(centreAt(from));
    const btVector3 end = start + toBullet(displacement);
    SweepCallback callback(start, end);
    const btQuaternion upright = btQuaternion::getIdentity();
    world_.convexSweepTest(&capsule_, btTransform(upright, start), btTransform(upright, end), callback);
    if (!callback.hasHit()) {
        return false;
    }
    hit.object = callback.m_hitCollisionObject;
    hit.fraction = callback.m_closestHitFraction;
    const glm::vec3 normal = toGlm(callback.m_hitNormalWorld);
    const float length = glm::length(normal);
    // A degenerate normal is replaced by the reverse of the motion, so callers can rely on a unit
    // vector.
    hit.normal = length > 0.5f ? normal / length : -glm::normalize(displacement);
    hit.point = toGlm(callback.m_hitPointWorld);
    return true;
}

// Shortens the travel so that the padding remains as a gap measured along the normal, which takes
// a longer retreat at a slant. For length 1, fraction 0.5, padding 0.02 and approach 0.5, the
// travel is 0.5 - 0.04 = 0.46. The lower bound on approach prevents division by zero on grazing
// hits, and the result never goes backwards. The displacement must not be zero.
glm::vec3 CharacterMover::safeTravel(const glm::vec3& displacement, const SweepHit& hit) const
{
    const float length = glm::length(displacement);
    const glm::vec3 direction = displacement / length;
    const float approach = std::max(1e-4f, -glm::dot(direction, hit.normal));
    const float travel = std::max(0.0f, hit.fraction * length - tuning_.padding / approach);
    return direction * travel;
}

// Sweeps, stops before the hit and slides the rest along the surface, until nothing is left or the
// iterations run out; any remainder is then dropped. It returns the new position without storing
// it, but changes the given velocity. With push off it neither applies impulses nor records
// touches, which lets walkStairs use it for trial moves.
glm::vec3 CharacterMover::moveShape(glm::vec3 position, glm::vec3& velocity, glm::vec3 displacement, float dt,
                                    bool push)
{
    for (int iteration = 0; iteration < tuning_.collisionIterations && !isNearZero(displacement); ++iteration) {
        SweepHit hit;
        if (!sweep(position, displacement, hit)) {
            position += displacement;
            break;
        }
        const glm::vec3 travel = safeTravel(displacement, hit);
        position += travel;
        glm::vec3 remaining = displacement - travel;

        // Walking into a slope too steep to stand on must not lift the character:
        // the slope then acts as a wall.
        glm::vec3 normal = hit.normal;
        // A trial slide shows whether the real normal would lift the character. Remaining (1, 0,
        // 0) against normal (-0.8, 0.6, 0) slides to (0.36, 0.48, 0), which rises, so on a steep
        // slope the normal becomes (-1, 0, 0) and the motion stops.
        const glm::vec3 slid = remaining - normal * glm::dot(remaining, normal);
        if (isSteep(normal) && normal.y > 1e-3f && slid.y > 0.0f && !isNearZero(horizontal(normal))) {
            normal = glm::normalize(horizontal(normal));
        }
        const float into = glm::dot(remaining, normal);
        if (into < 0.0f) {
            remaining -= normal * into;
        }

        const glm::vec3 otherVelocity = velocityAt(*hit.object, hit.point);
        // Negative while the two approach each other. A surface coming at 2 m/s towards a resting
        // character gives -2, and the correction below then carries the character along at that
        // speed.
        const float closing = glm::dot(velocity - otherVelocity, normal);
        if (push && closing < 0.0f) {
            btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(hit.object));
            if (body != nullptr && !body->isStaticOrKinematicObject()) {
                // The impulse would cancel the closing speed for the character's mass, but is
                // capped by strength over time. Mass 70 and closing speed 3 ask for 210; a
                // strength of 100 at 1/60 s allows about 1.67.
                const float impulse = std::min(tuning_.mass * -closing, tuning_.maxStrength * dt);
                // An impulse alone does not wake a sleeping body.
                body->activate();
                body->applyImpulse(toBullet(normal * -impulse), toBullet(hit.point) - body->getCenterOfMassPosition());
            }
        }
        if (closing < 0.0f) {
            velocity -= normal * closing;
        }
        if (push) {
            touch(*hit.object);
        }
        displacement = remaining;
    }
    return position;
}

// Finds candidates with a box enlarged by the predictive distance, then tests each against the
// probe placed at the given position. The list gets at most one contact per object and includes
// sensors and objects not yet touched, so callers must filter by flag and distance.
void CharacterMover::gatherContacts(const glm::vec3& position, std::vector<Contact>& contacts) const
{
    contacts.clear();
    const btTransform pose(btQuaternion::getIdentity(), toBullet(centreAt(position)));
    btVector3 aabbMin;
    btVector3 aabbMax;
    capsule_.getAabb(pose, aabbMin, aabbMax);
    const btVector3 reach(tuning_.predictiveContactDistance, tuning_.predictiveContactDistance,
                          tuning_.predictiveContactDistance);
    std::vector<const btCollisionObject*> candidates;
    CandidateCollector collector(candidates);
    world_.getBroadphase()->aabbTest(aabbMin - reach, aabbMax + reach, collector);

    probe_.setWorldTransform(pose);
    for (const btCollisionObject* other : candidates) {
        ContactGatherer gatherer(probe_, tuning_.predictiveContactDistance);
        world_.contactPairTest(&probe_, const_cast<btCollisionObject*>(other), gatherer);
        if (!gatherer.found) {
            continue;
        }
        Contact contact;
        contact.object = other;
        contact.pointOnCharacter = gatherer.pointOnCharacter;
        contact.pointOnOther = gatherer.pointOnOther;
        contact.normal = gatherer.normal;
        contact.distance = gatherer.distance;
        contact.otherVelocity = velocityAt(*other, gatherer.pointOnOther);
        contact.sensor = !other->hasContactResponse();
        contacts.push_back(contact);
    }
}

void CharacterMover::recoverFromPenetration()
{
    std::vector<Contact> contacts;
    for (int iteration = 0; iteration < kRecoveryIterations; ++iteration) {
        gatherContacts(position_, contacts);
        const Contact* deepest = nullptr;
        for (const Contact& contact : contacts) {
            if (!contact.sensor && contact.distance < -tuning_.collisionTolerance &&
                (deepest == nullptr || contact.distance < deepest->distance)) {
                deepest = &contact;
            }
        }
        if (deepest == nullptr) {
            return;
        }
        position_ += deepest->normal * (-deepest->distance * tuning_.penetrationRecoverySpeed);
    }
}

// Rebuilds contacts_ at the current position and derives the ground from them. The chosen pointers
// refer into contacts_, which must not grow or shrink during the loop.
void CharacterMover::refreshContacts(bool skipVelocityCheck)
{
    gatherContacts(position_, contacts_);
    const Contact* walkable = nullptr;
    const Contact* steep = nullptr;
    bool touchingAny = false;
    for (Contact& contact : contacts_) {
        if (contact.sensor) {
            // A sensor is touched only by real overlap and never supports the character.
            if (contact.distance < 0.0f) {
                touch(*contact.object);
            }
            continue;
        }
        // Contacts the character moves away from do not hold it, except right after
        // it was put onto them.
        contact.touching = contact.distance <= tuning_.padding + kTouchSlack &&
                           (skipVelocityCheck || glm::dot(contact.normal, velocity_ - contact.otherVelocity) <= 1e-4f);
        if (!contact.touching) {
            continue;
        }
        touchingAny = true;
        touch(*contact.object);
        // Only contacts below the centre of the lower cap support the character.
        if (contact.pointOnCharacter.y - position_.y >= shape_.radius) {
            continue;
        }
        // Picks the slot this contact competes for; in each, the most upward normal wins.
        const Contact*& best = isSteep(contact.normal) ? steep : walkable;
        if (best == nullptr || contact.normal.y > best->normal.y) {
            best = &contact;
        }
    }
    // Any walkable support beats a steep one, so standing on a floor beside a steep slope still
    // counts as OnGround. Touching without support, such as only a wall at chest height, gives
    // NotSupported.
    const Contact* ground = walkable != nullptr ? walkable : steep;
    groundState_ = walkable != nullptr ? GroundState::OnGround
                   : steep != nullptr  ? GroundState::OnSteepGround
                   : touchingAny       ? GroundState::NotSupported
                                       : GroundState::InAir;
    groundObject_ = ground != nullptr ? ground->object : nullptr;
    groundPoint_ = ground != nullptr ? ground->pointOnOther : glm::vec3(0.0f);
    groundNormal_ = ground != nullptr ? ground->normal : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Samples the stored ground point again, so a velocity change of the ground since the last contact
// refresh is picked up. Without a ground object the result is zero.
void CharacterMover::updateGroundVelocity()
{
    groundVelocity_ = groundObject_ != nullptr ? velocityAt(*groundObject_, groundPoint_) : glm::vec3(0.0f);
}

// Applies the character's weight over the step as an impulse at the ground point, so dynamic
// floors tip and sink under it. Mass 70 with gravity 9.81 at 1/60 s gives about 11.4. The null
// check matters because forgetObject can clear the object while the state stays OnGround.
void CharacterMover::pressOnGround(const glm::vec3& gravity, float dt)
{
    if (groundState_ != GroundState::OnGround || groundObject_ == nullptr) {
        return;
    }
    btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(groundObject_));
    if (body == nullptr || body->isStaticOrKinematicObject()) {
        return;
    }
    body->activate();
    body->applyImpulse(toBullet(gravity * (tuning_.mass * dt)),
                       toBullet(groundPoint_) - body->getCenterOfMassPosition());
}

// When nothing lies within the step down, position and contacts stay unchanged.
bool CharacterMover::stickToFloor(const glm::vec3& stepDown)
{
    SweepHit hit;
    if (!sweep(position_, stepDown, hit)) {
        return false;
    }
    position_ += safeTravel(stepDown, hit);
    // The velocity check is skipped because walking level over a downhill slope moves away from
    // its normal; the floor just reached would otherwise not count as touching.
    refreshContacts(true);
    return true;
}

// Looks through the last refreshed contacts for a touching steep one that the horizontal velocity
// runs into. The first match is taken, and steepNormal is written only on success.
bool CharacterMover::canWalkStairs(const glm::vec3& velocity, glm::vec3& steepNormal) const
{
    if (groundState_ != GroundState::OnGround && groundState_ != GroundState::OnSteepGround) {
        return false;
    }
    const glm::vec3 walking = horizontal(velocity);
    if (isNearZero(walking)) {
        return false;
    }
    for (const Contact& contact : contacts_) {
        if (contact.touching && glm::dot(contact.normal, walking - contact.otherVelocity) < 0.0f &&
            isSteep(contact.normal)) {
            steepNormal = contact.normal;
            return true;
        }
    }
    return false;
}

// Tries the step as up, forward, then down, and commits the position only at the end, so a failed
// attempt leaves the character where it was.
bool CharacterMover::walkStairs(const glm::vec3& stepUp, const glm::vec3& stepForward, const glm::vec3& stepForwardTest,
                                const glm::vec3& stepDownExtra)
{
    SweepHit hit;
    // A ceiling shortens the lift instead of ruling out the step.
    const glm::vec3 up = sweep(position_, stepUp, hit) ? safeTravel(stepUp, hit) : stepUp;
    if (isNearZero(up, 1e-4f)) {
        return false;
    }
    const glm::vec3 raised = position_ + up;

    // Trial moves cancel velocity at each hit; a scratch copy keeps the character's own velocity
    // out of that.
    glm::vec3 scratchVelocity(0.0f);
    const glm::vec3 forward = moveShape(raised, scratchVelocity, stepForward, 0.0f, false);
    if (isNearZero(horizontal(forward - raised), 1e-4f)) {
        return false;
    }

    // Undoes the lift really achieved, plus the extra: a lift cut to 0.3 with 0.1 extra downwards
    // gives a sweep of 0.4 down.
    const glm::vec3 down = stepDownExtra - up;
    if (!sweep(forward, down, hit)) {
        return false; // nothing to stand on up there
    }
    if (isSteep(hit.normal)) {
        // The edge of a step can look steep; accept it when the floor a little
        // further on is walkable.
        if (isNearZero(stepForwardTest)) {
            return false;
        }
        const glm::vec3 ahead = moveShape(raised, scratchVelocity, stepForwardTest, 0.0f, false);
        // A separate hit record keeps the one for the actual landing spot, which the final
        // position still needs.
        SweepHit aheadHit;
        if (!sweep(ahead, down, aheadHit) || isSteep(aheadHit.normal)) {
            return false;
        }
    }
    position_ = forward + safeTravel(down, hit);
    refreshContacts(true);
    return true;
}

// Runs one character step; dt must be above zero because the vertical speed is found by dividing
// by it. Gravity is used only to press on the ground and is not added to velocity_, so falling has
// to be in the velocity beforehand.
void CharacterMover::extendedUpdate(float dt, const glm::vec3& gravity, const MoveOptions& options,
                                    CharacterContactListener* listener)
{
    const glm::vec3 start = position_;
    const GroundState groundBefore = groundState_;
    // Kept from before the move, since moveShape removes the blocked part of velocity_ and the
    // stair test needs the intended walking direction.
    const glm::vec3 wanted = velocity_;
    touches_.clear();

    position_ = moveShape(position_, velocity_, velocity_ * dt, dt, true);
    recoverFromPenetration();
    // Must come after the recovery, which may have moved the capsule away from the contacts it
    // had.
    refreshContacts(false);
    pressOnGround(gravity, dt);

    // Walking over a crest or down a slope: stay on the floor unless moving up.
    if (groundBefore != GroundState::InAir && groundState_ == GroundState::InAir &&
        !isNearZero(options.stickToFloorStepDown) && (position_.y - start.y) / dt <= 1e-6f) {
        stickToFloor(options.stickToFloorStepDown);
    }

    if (!isNearZero(options.walkStairsStepUp)) {
        const glm::vec3 desired = horizontal(wanted) * dt;
        const float desiredLength = glm::length(desired);
        glm::vec3 steepNormal(0.0f);
        if (desiredLength > 0.0f) {
            const glm::vec3 direction = desired / desiredLength;
            // Only progress along the wanted direction counts, so sideways sliding on a wall does
            // not hide that the way is blocked. Wanting 0.10 and achieving 0.04 leaves a forward
            // step of 0.06, or the minimum step if that is larger.
            const float achieved = std::max(0.0f, glm::dot(horizontal(position_ - start), direction));
            if (achieved + 1e-4f < desiredLength && canWalkStairs(wanted, steepNormal)) {
                const glm::vec3 stepForward =
                    direction * std::max(options.walkStairsMinStepForward, desiredLength - achieved);
                // Look for floor straight into the steep contact unless that turns
                // too far from the walking direction.
                glm::vec3 testDirection = -horizontal(steepNormal);
                testDirection = isNearZero(testDirection) ? direction : glm::normalize(testDirection);
                if (glm::dot(testDirection, direction) < options.walkStairsCosAngleForwardContact) {
                    testDirection = direction;
                }
                walkStairs(options.walkStairsStepUp, stepForward, testDirection * options.walkStairsStepForwardTest,
                           options.walkStairsStepDownExtra);
            }
        }
    }
    // Comes last so that objects reached by sticking to the floor or climbing a stair are reported
    // in the same update.
    reportNewTouches(listener);
}

// Several stages of one update can meet the same object; the search keeps its entry single.
void CharacterMover::touch(const btCollisionObject& object)
{
    const Touch entry{&object, object.getUserIndex()};
    if (std::find(touches_.begin(), touches_.end(), entry) == touches_.end()) {
        touches_.push_back(entry);
    }
}

// Reports entries absent from the previous update, so a lasting touch is announced once and again
// only after a break.
void CharacterMover::reportNewTouches(CharacterContactListener* listener)
{
    if (listener != nullptr) {
        for (const Touch& entry : touches_) {
            if (std::find(previousTouches_.begin(), previousTouches_.end(), entry) == previousTouches_.end()) {
                listener->contactAdded(*entry.object);
            }
        }
    }
    // Swapped even without a listener, so one supplied later is not told of touches that already
    // existed. The old list left in touches_ is cleared when the next update starts.
    previousTouches_.swap(touches_);
}

// Drops the stored pointers to an object before it goes away. The ground state itself stays as it
// was until the next contact refresh.
void CharacterMover::forgetObject(const btCollisionObject& object)
{
    if (groundObject_ == &object) {
        groundObject_ = nullptr;
        groundVelocity_ = glm::vec3(0.0f);
    }
    std::erase_if(contacts_, [&](const Contact& contact) { return contact.object == &object; });
    std::erase_if(previousTouches_, [&](const Touch& entry) { return entry.object == &object; });
}

} // namespace orvane::physics

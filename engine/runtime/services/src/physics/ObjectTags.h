#pragma once

// What the world keeps on each Bullet object it owns: the entity (user index), the
// world's contact collector (user pointer) and the object's class (second user
// index), which the pair rule and the contact callback read. Objects without tags
// (user index -1) belong to no entity.

#include <cstdint>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane::physics {

class ContactCollector;

enum ObjectClass : int {
    kClassStatic = 0,
    kClassDynamic = 1 << 0,
    kClassKinematic = 1 << 1,
    kClassTrigger = 1 << 2,
};

inline int objectClass(BodyMotion motion, bool trigger)
{
    const int moving = motion == BodyMotion::Dynamic     ? kClassDynamic
                       : motion == BodyMotion::Kinematic ? kClassKinematic
                                                         : kClassStatic;
    return moving | (trigger ? kClassTrigger : 0);
}

inline void tagObject(btCollisionObject& object, Entity entity, int objectClassBits, ContactCollector* contacts)
{
    object.setUserIndex(static_cast<int>(toIntegral(entity)));
    object.setUserIndex2(objectClassBits);
    object.setUserPointer(contacts);
}

inline Entity entityOf(const btCollisionObject& object)
{
    return Entity{static_cast<std::uint32_t>(object.getUserIndex())};
}

inline ContactCollector* collectorOf(const btCollisionObject& object)
{
    return static_cast<ContactCollector*>(object.getUserPointer());
}

} // namespace orvane::physics

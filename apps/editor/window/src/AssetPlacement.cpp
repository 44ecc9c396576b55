#include <orvane/editor/AssetPlacement.h>

#include <orvane/scene/Picking.h>

namespace orvane::editor {

namespace {

// The point along a line from `origin` in `direction` where it meets the ground,
// when it points down more than `minimumDrop` per metre and meets it before
// `maximumDistance`.
bool groundHit(const glm::vec3& origin, const glm::vec3& direction, float minimumDrop, float maximumDistance,
               glm::vec3& hit)
{
    if (!(direction.y < -minimumDrop)) {
        return false;
    }
    const float distance = -origin.y / direction.y;
    if (!(distance > 0.0f && distance < maximumDistance)) {
        return false;
    }
    hit = origin + distance * direction;
    return true;
}

} // namespace

glm::vec3 placementSpot(const glm::vec3& position, const glm::vec3& forward)
{
    glm::vec3 spot = position + 5.0f * forward;
    groundHit(position, forward, 0.05f, 60.0f, spot);
    return spot;
}

glm::vec3 dropPoint(const Ray& ray)
{
    glm::vec3 point = ray.origin + 6.0f * ray.direction;
    groundHit(ray.origin, ray.direction, 0.02f, 200.0f, point);
    return point;
}

} // namespace orvane::editor

#pragma once

// The camera of the content browser's asset previews: a square view that frames a
// world-space box from above and to the front right, far enough away that the whole
// box fits, with a near plane scaled to the box. Boxes smaller than a centimetre are
// framed as if they were a centimetre across, so neither the camera distance nor the
// near plane collapses. A pure function.

#include <orvane/assets/Aabb.h>
#include <orvane/editor/Export.h>
#include <orvane/scene/CameraView.h>

namespace orvane::editor {

// The smallest framing radius and near plane, in metres.
inline constexpr float kPreviewMinRadius = 0.01f;

// Half the box's diagonal, at least kPreviewMinRadius.
ORVANE_EDITOR_API float previewRadius(const Aabb& box);
ORVANE_EDITOR_API CameraView previewCamera(const Aabb& box);

} // namespace orvane::editor

// The frame area reaching up to the renderer's front door.
#include <orvane/render/Renderer.h>

// The editing model reaching up to the window that shares its prefix.
#include <orvane/editor/EditorWindow.h>

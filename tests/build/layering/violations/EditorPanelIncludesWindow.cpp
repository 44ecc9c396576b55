// A panel reaching up to the window instead of signalling it.
#include <orvane/editor/EditorWindow.h>

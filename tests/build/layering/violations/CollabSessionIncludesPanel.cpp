// The session reaching up to the panel that shares its prefix.
#include <orvane/collab/Panel.h>

// The device area reaching up to the area built on it.
#include <orvane/fixlayer/Layer.h>

// The frame area reaching up to a pass built on it.
#include <orvane/passes/Pass.h>

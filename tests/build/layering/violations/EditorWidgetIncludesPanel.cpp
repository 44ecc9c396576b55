// A shared widget reaching up to a panel.
#include <orvane/panels/Panel.h>

// The editing model reaching up to the widgets.
#include <orvane/widgets/Widget.h>

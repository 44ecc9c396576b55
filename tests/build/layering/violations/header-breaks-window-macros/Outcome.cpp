#include <orvane/fixother/Outcome.h>

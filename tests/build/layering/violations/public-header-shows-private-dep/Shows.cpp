#include <orvane/fixother/Shows.h>

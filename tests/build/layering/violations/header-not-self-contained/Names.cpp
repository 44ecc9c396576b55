#include <string>

#include <orvane/fixother/Names.h>

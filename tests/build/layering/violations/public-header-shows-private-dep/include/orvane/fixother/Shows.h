#pragma once

// A public header that shows a third-party library its unit links only privately.

#include <fixthird/Third.h>

namespace orvane::fixother {

inline int shownValue()
{
    return fixthird::thirdValue();
}

} // namespace orvane::fixother

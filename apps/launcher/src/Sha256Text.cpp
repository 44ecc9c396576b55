/*
 * Checks the form of a hash text; upper-case digits fail, so readPackage lowers its text first.
 */
#include "Sha256Text.h"

#include <algorithm>

namespace orvane::launcher {

bool isSha256Text(QByteArrayView text)
{
    constexpr qsizetype kDigits = 64;
    return text.size() == kDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace orvane::launcher

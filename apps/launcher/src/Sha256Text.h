#pragma once

// SHA-256 values in launcher documents: 64 lower-case hexadecimal digits.

#include <QByteArrayView>

namespace orvane::launcher {

bool isSha256Text(QByteArrayView text);

} // namespace orvane::launcher

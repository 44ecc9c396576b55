#pragma once

// Shows QString values as text in GoogleTest's failure messages (launcher and hub tests).

#include <ostream>

#include <QString>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

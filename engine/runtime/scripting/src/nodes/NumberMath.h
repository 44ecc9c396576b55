#pragma once

// The two-number math of the math nodes, in one place for the catalogue's bodies and
// for the graph runtime, which computes common number expressions without calling
// the bodies (GraphInstance's direct number path). Pure functions.

#include <cmath>

namespace orvane::visual {

inline double addNumbers(double a, double b)
{
    return a + b;
}

inline double subtractNumbers(double a, double b)
{
    return a - b;
}

inline double multiplyNumbers(double a, double b)
{
    return a * b;
}

inline double divideOrZero(double a, double b)
{
    return b == 0.0 ? 0.0 : a / b;
}

// Written so that a NaN on either side gives a.
inline double smallerOf(double a, double b)
{
    return b < a ? b : a;
}

inline double largerOf(double a, double b)
{
    return b > a ? b : a;
}

} // namespace orvane::visual

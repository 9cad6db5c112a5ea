// Sine, cosine and arc tangent from plain arithmetic and sqrt only, so the pictures come out
// bit-identical whatever C library the generator links against.
#pragma once

#include <cmath>

namespace trig {

constexpr double pi = 3.14159265358979323846;

inline double radians(double degrees)
{
    return degrees * (pi / 180.0);
}

namespace detail {

// Taylor series on |x| <= pi/4: the last term is below 1e-17.
inline double sinSmall(double x)
{
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

inline double cosSmall(double x)
{
    const double x2 = x * x;
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 9; ++n) {
        term *= -x2 / ((2.0 * n - 1.0) * (2.0 * n));
        sum += term;
    }
    return sum;
}

} // namespace detail

inline double sin(double x)
{
    const double quarter = pi / 2.0;
    const double k = std::floor(x / quarter + 0.5);
    const double r = x - k * quarter;
    const int q = static_cast<int>(k - 4.0 * std::floor(k / 4.0));
    switch (q) {
    case 0:
        return detail::sinSmall(r);
    case 1:
        return detail::cosSmall(r);
    case 2:
        return -detail::sinSmall(r);
    default:
        return -detail::cosSmall(r);
    }
}

inline double cos(double x)
{
    return sin(x + pi / 2.0);
}

// atan on any t: two half-angle steps bring |t| below tan(pi/16) ~ 0.2, where the series is short.
inline double atan(double t)
{
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double term = t, sum = t;
    for (int n = 1; n <= 14; ++n) {
        term *= -t2;
        sum += term / (2.0 * n + 1.0);
    }
    return 4.0 * sum;
}

inline double atan2(double y, double x)
{
    if (x == 0.0 && y == 0.0)
        return 0.0;
    if (std::fabs(x) >= std::fabs(y)) {
        const double a = atan(y / x);
        if (x > 0.0)
            return a;
        return y >= 0.0 ? a + pi : a - pi;
    }
    const double a = atan(x / y);
    return y > 0.0 ? pi / 2.0 - a : -pi / 2.0 - a;
}

} // namespace trig

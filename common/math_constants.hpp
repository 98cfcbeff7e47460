// The mathematical constants the numerical code shares, each rounded to
// double once here. Files name the ones they use with a using-declaration,
// so that a test's own constant of the same name never meets them.
#pragma once
#include <numbers>

namespace grating::math {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;             // exact: doubling rounds nothing
inline constexpr double kDegreesPerRadian = 180 / std::numbers::pi;  // 57.29577951308232
inline constexpr double kEulerGamma = std::numbers::egamma;         // 0.5772156649015329

}  // namespace grating::math

#include <cmath>

#include "criteria/criteria.h"

float guarded_sqrt(float x) {
  if (std::isnan(x)) return x;
  return x > 0 ? float(std::sqrt(double(x))) : 0.0f;
}

float guarded_asin(float x) {
  if (x > 1) return float(std::asin(1.0));
  if (x < -1) return float(std::asin(-1.0));
  return float(std::asin(double(x)));
}

float guarded_acos(float x) {
  if (x > 1) return 0.0f;
  if (x < -1) return float(std::acos(-1.0));
  return float(std::acos(double(x)));
}

AngleConstants make_angle_constants() {
  AngleConstants a;
  a.pi = float(std::acos(-1.0));
  a.two_pi = float(double(a.pi) * 2.0);
  a.rad = float(double(a.pi) / 180.0);
  return a;
}

/*
 * Converts angles both ways between radians and degree text; text that is not a number reads as 0.
 */
#include "app/angle_text.h"

#include <cstdlib>

CString AngleText(float radians) {
  CString text;
  text.Format("%0.2f", radians * 180.0 / kPiDouble);
  return text;
}

float RadiansFromText(const char* text) { return static_cast<float>(std::atof(text) * kPiDouble / 180.0); }

// --face-size parsing; see face_size_option.h.
#include "tools/face_size_option.h"

#include "image/cube_cross_layout.h"

// Looks the option up by its shared name and checks it against the cube cross limit; clearing
// faceSize first means callers need not initialise it.
bool ParseFaceSize(const ParsedArgs& args, int& faceSize, std::string& error) {
  faceSize = 0;
  if (!args.Has(kFaceSizeOption.name)) return true;
  const std::string text = args.Get(kFaceSizeOption.name, "");
  if (ParseIntInRange(text, 1, kMaxCrossFaceSize, faceSize)) return true;
  error = "--face-size must be a whole number from 1 to " + std::to_string(kMaxCrossFaceSize) + ", not '" + text + "'";
  return false;
}

// The environment's conversion into a diffuse map (Compute Diffusemap).
// Pictures of every layout are made into cube crosses by the loaders
// (image/environment_loading.h).
#pragma once

// Texels at or above this part of the brightest value of a normalised
// environment are lit as direct lights when a diffuse map is computed from it,
// so that a sun does not ring through the harmonics.
constexpr float kDiffuseSunThreshold = 0.02f;

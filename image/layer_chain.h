// The level walk of the layer textures: one chain holds the current mip
// level of each of the three textures (fine, middle, coarse) of one face and
// moves them down level by level together.
//
// Conventions: a chain holds one reference on each surface it names; every
// path that ends a chain releases them. Held by tests/image/cube_layers_test.cpp.
#pragma once

#include "platform/api/ddraw.h"

struct LayerChain {
  IDirectDrawSurface7* current[3] = {nullptr, nullptr, nullptr};
  bool active = false;
};

// A chain at the given top levels, with a reference on each.
LayerChain StartChain(IDirectDrawSurface7* const tops[3]);
// Moves each texture of the chain to its next level; the chain stays active
// while the third texture (and the first, whose size is read) advanced, and
// lets go of every surface when it ends.
void AdvanceChain(LayerChain& chain);
// Ends the chain where it is.
void EndChain(LayerChain& chain);
// The size the surface reports, each at most INT_MAX.
void ReadLevelSize(IDirectDrawSurface7* surface, int* width, int* height);

// Definition of the environment view; see env_view_matrix.h.
#include "render/env_view_matrix.h"

// Built last of the program's ordered static objects, so destroyed first.
// Frame rendering writes it before any use.
D3DMATRIX g_envViewMatrix __attribute__((init_priority(1004)));

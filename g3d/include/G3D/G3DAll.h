// The whole platform layer: the core and the window, input and drawing half.
#pragma once

#include "G3D/graphics3D.h"
#include "G3D/GLG3D.h"

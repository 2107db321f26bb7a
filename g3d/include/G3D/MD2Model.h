// MD2Model: declaration-only stand-in for G3D's Quake 2 model class.
//
// Choice: this layer reads no MD2 files. The types exist so that code holding
// MD2 models (a graphics record's MD2 pair) compiles; nothing creates one.
#pragma once

#include "G3D/Array.h"
#include "G3D/ReferenceCount.h"

namespace G3D {

class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;

// The textures an MD2 model is drawn with (only the texture list is kept).
class GMaterial {
public:
    Array<TextureRef> texture;
};

class MD2Model;
typedef ReferenceCountedPointer<MD2Model> MD2ModelRef;

class MD2Model : public ReferenceCountedObject {
public:
    // An animation state; the default is the first frame of the stand pose.
    class Pose {
    public:
        int animation = 0;
        double time = 0;
    };

    virtual ~MD2Model() {}

protected:
    MD2Model() {}
};

}  // namespace G3D

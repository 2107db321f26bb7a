// GraphicsData: a drawn model attached to an entity part, placed by an offset
// frame relative to the part. Owned by its part, which deletes it.
#pragma once

#include "G3D/Array.h"
#include "G3D/CoordinateFrame.h"
#include "G3D/MD2Model.h"
#include "G3D/ReferenceCount.h"
#include "vosk/articulatedmodel/articulatedmodel.h"

namespace G3D {
class RenderDevice;
class PosedModel;
typedef ReferenceCountedPointer<PosedModel> PosedModelRef;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
}  // namespace G3D

namespace vosk {

class Q3MapModel;
typedef G3D::ReferenceCountedPointer<Q3MapModel> Q3MapModelRef;

class GraphicsData {
public:
    enum Type { ARTICULATED_MODEL = 2, MD2_MODEL = 3, Q3MAP_MODEL = 4 };

    // Kind of model held: one of Type (other codes draw nothing).
    int type;
    // The model (ARTICULATED_MODEL).
    ArticulatedModelRef model;
    // Pose handed to the model; stays empty, so model parts keep their frames.
    ArticulatedModel::Pose modelPose;
    // The MD2 pair and one material per model (MD2_MODEL).
    G3D::MD2ModelRef md2Models[2];
    G3D::GMaterial md2Materials[2];
    G3D::MD2Model::Pose md2Pose;
    // The level model (Q3MAP_MODEL).
    Q3MapModelRef mapModel;
    // Frame of the model relative to the part; identity until set.
    G3D::CoordinateFrame offset;

    // An articulated model (shared).
    explicit GraphicsData(const ArticulatedModelRef& model);
    // A pair of MD2 models, each drawn with its own texture.
    GraphicsData(const G3D::MD2ModelRef& model0, const G3D::TextureRef& texture0,
                 const G3D::MD2ModelRef& model1, const G3D::TextureRef& texture1);
    // The level's map model (shared).
    explicit GraphicsData(const Q3MapModelRef& mapModel);

    virtual ~GraphicsData();

    GraphicsData(const GraphicsData&) = delete;
    GraphicsData& operator=(const GraphicsData&) = delete;

    // Appends the posed models of this model at partFrame x offset (world).
    // Choice: an MD2 pair poses nothing (this layer has no MD2 drawing) and,
    // like an unknown type, raises "Unsupported model type".
    virtual void pose(G3D::Array<G3D::PosedModelRef>& posedModelArray,
                      const G3D::CoordinateFrame& partFrame);

    // Draws the model's name and its parts' names in the world at
    // partFrame x offset (debug labels).
    void renderLabels(G3D::RenderDevice* renderDevice, const G3D::CoordinateFrame& partFrame);
};

}  // namespace vosk

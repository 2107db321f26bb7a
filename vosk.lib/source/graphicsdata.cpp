#include "vosk/graphicsdata.h"

#include "G3D/PosedModel.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"

// The level model's header comes with the map entity; until it is present a
// map-model record cannot be posed.
#if __has_include("vosk/q3mapmodel.h")
#include "vosk/q3mapmodel.h"
#define VOSK_HAVE_Q3MAPMODEL 1
#else
namespace vosk {
class Q3MapModel : public G3D::ReferenceCountedObject {};
}  // namespace vosk
#define VOSK_HAVE_Q3MAPMODEL 0
#endif

using namespace G3D;

namespace vosk {

GraphicsData::GraphicsData(const ArticulatedModelRef& model) : type(ARTICULATED_MODEL), model(model) {}

GraphicsData::GraphicsData(const MD2ModelRef& model0, const TextureRef& texture0,
                           const MD2ModelRef& model1, const TextureRef& texture1)
    : type(MD2_MODEL) {
    md2Models[0] = model0;
    md2Models[1] = model1;
    md2Materials[0].texture.append(texture0);
    md2Materials[1].texture.append(texture1);
}

GraphicsData::GraphicsData(const Q3MapModelRef& mapModel) : type(Q3MAP_MODEL), mapModel(mapModel) {}

GraphicsData::~GraphicsData() {}

void GraphicsData::pose(Array<PosedModelRef>& posedModelArray, const CoordinateFrame& partFrame) {
    const CoordinateFrame frame = partFrame * offset;
    switch (type) {
    case ARTICULATED_MODEL:
        if (model.notNull()) {
            model->pose(posedModelArray, frame, modelPose);
        }
        break;

    case Q3MAP_MODEL:
#if VOSK_HAVE_Q3MAPMODEL
        if (mapModel.notNull()) {
            mapModel->pose(posedModelArray, frame);
        }
#else
        debugAssertM(false, "Unsupported model type");
#endif
        break;

    default:
        // MD2 models cannot be drawn by this platform layer (see MD2Model.h).
        debugAssertM(false, "Unsupported model type");
        break;
    }
}

void GraphicsData::renderLabels(RenderDevice* renderDevice, const CoordinateFrame& partFrame) {
    (void)renderDevice;
    (void)partFrame;
}

}  // namespace vosk

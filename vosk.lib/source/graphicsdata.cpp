#include "vosk/graphicsdata.h"

#include "G3D/GFont.h"
#include "G3D/PosedModel.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/debugAssert.h"
#include "vosk/q3mapmodel.h"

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
        if (mapModel.notNull()) {
            mapModel->pose(posedModelArray, frame);
        }
        break;

    default:
        // MD2 models cannot be drawn by this platform layer (see MD2Model.h).
        debugAssertM(false, "Unsupported model type");
        break;
    }
}

namespace {

// Sizes of the model-name and part-name labels, world units.
const double MODEL_LABEL_SIZE = 0.1;
const double PART_LABEL_SIZE = 0.05;

// The label font, loaded on the first call and kept; null when it cannot be
// read (labels are a debugging aid, so they are then left out).
const GFontRef& labelFont() {
    static GFontRef font;
    static bool tried = false;
    if (!tried) {
        tried = true;
        try {
            font = GFont::fromFile("dominant.fnt");
        } catch (const std::exception&) {
            font = nullptr;
        }
    }
    return font;
}

void drawLabel(RenderDevice* rd, const std::string& text, const CoordinateFrame& frame, double size) {
    const GFontRef& font = labelFont();
    if (font.notNull()) {
        font->draw3D(rd, text, frame, size, Color4(0, 0, 0, 1), Color4::clear());
    }
}

void drawPartLabels(RenderDevice* rd, const ArticulatedModel& model, int partIndex,
                    const CoordinateFrame& frame, int depth) {
    const ArticulatedModel::Part& part = model.partArray[partIndex];
    drawLabel(rd, part.name, frame, PART_LABEL_SIZE);
    for (int i = 0; i < part.subPartArray.size(); ++i) {
        const int child = part.subPartArray[i];
        // Bad child indices or cycles cannot come from a well-built model.
        if (child >= 0 && child < model.partArray.size() && depth < model.partArray.size()) {
            drawPartLabels(rd, model, child, frame * model.partArray[child].cframe, depth + 1);
        }
    }
}

}  // namespace

void GraphicsData::renderLabels(RenderDevice* renderDevice, const CoordinateFrame& partFrame) {
    const CoordinateFrame frame = partFrame * offset;
    switch (type) {
    case ARTICULATED_MODEL:
        if (model.notNull()) {
            drawLabel(renderDevice, model->name, frame, MODEL_LABEL_SIZE);
            for (int p = 0; p < model->partArray.size(); ++p) {
                if (model->partArray[p].parent == -1) {
                    drawPartLabels(renderDevice, *model, p, frame, 0);
                }
            }
        }
        break;
    case MD2_MODEL:
        // The MD2 stand-ins carry no name to show.
        break;
    case Q3MAP_MODEL:
        break;
    default:
        debugAssertM(false, "Unsupported model type");
        break;
    }
}

}  // namespace vosk

// Drawing a BSPMAP::Map with raw OpenGL: leaf and cluster visibility,
// frustum culling by leaf boxes, base texture on unit 0 and light map on
// unit 1, translucent faces in a second pass. Every GL state change happens
// inside pushed attribute scopes, so the render device's state survives.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "G3D/CoordinateFrame.h"
#include "G3D/GCamera.h"
#include "G3D/Plane.h"
#include "G3D/RenderDevice.h"
#include "G3D/Texture.h"
#include "G3D/TextureFormat.h"
#include "vosk/q3map/bspmap.h"

using namespace G3D;

namespace BSPMAP {

namespace {

// Server attribute groups pushed around the map (every classic group).
const GLbitfield ALL_SERVER_ATTRIBUTES = 0xFFFFF;
// Alpha below this is cut from translucent faces.
const float ALPHA_CUTOFF = 0.2f;

}  // namespace

void Mesh::render(Map* map) {
    if (numMeshVertices <= 0) return;
    const Vertex* base = map->vertices.getCArray() + firstVertex;
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &base->position);
    glClientActiveTexture(GL_TEXTURE0_ARB);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->textureCoord);
    glClientActiveTexture(GL_TEXTURE1_ARB);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->lightmapCoord);
    glDrawElements(GL_TRIANGLES, numMeshVertices, GL_UNSIGNED_INT, map->meshVertices.getCArray() + firstMeshVertex);
}

void Patch::render(Map*) {
    for (int b = 0; b < bezier.size(); ++b) {
        const Bezier& piece = bezier[b];
        if (piece.trianglesPerRow.size() == 0) continue;
        const Vertex* base = piece.vertices.getCArray();
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &base->position);
        glClientActiveTexture(GL_TEXTURE0_ARB);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->textureCoord);
        glClientActiveTexture(GL_TEXTURE1_ARB);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->lightmapCoord);
        // Strip starts from the stored offsets (valid for copies as well). The core
        // glMultiDrawElements is the same call as the EXT one (libOpenGL exports
        // only core entry points).
        const void* strips[PATCH_TESSELLATION * 4];
        const int rows = piece.rowIndexes.size();
        const void** starts = strips;
        std::vector<const void*> many;
        if (rows > static_cast<int>(sizeof(strips) / sizeof(strips[0]))) {
            many.resize(static_cast<size_t>(rows));
            starts = many.data();
        }
        for (int r = 0; r < rows; ++r) starts[r] = piece.indices.getCArray() + piece.rowIndexes[r];
        glMultiDrawElements(GL_TRIANGLE_STRIP, piece.trianglesPerRow.getCArray(), GL_UNSIGNED_INT, starts, rows);
    }
}

bool Map::isTranslucent(const FaceSet& set) const {
    const TextureRef& base = textures[set.textureID];
    return base.notNull() && !base->opaque();
}

void Map::addToGather(int faceIndex) {
    FaceSet* set = faceArray[faceIndex];
    if (set == nullptr) return;
    const TextureRef& base = textures[set->textureID];
    if (set->lightmapID < 0 && base.isNull()) return;
    // No sort key is computed: the gathering order is the drawing order.
    if (isTranslucent(*set)) {
        translucentFaces.append(set);
    } else {
        opaqueFaces.append(set);
    }
}

void Map::gatherVisibleLeaves(const Vector3& eye, int cameraCluster, const Array<G3D::Plane>& clip) {
    visibleLeaves.clear();
    if (reachedLeaves.size * 32 < leaves.size()) reachedLeaves.resize(leaves.size());
    reachedLeaves.clear();
    auto visit = [&](int l) {
        reachedLeaves.set(l);
        const Leaf& leaf = leaves[l];
        // Leaves outside every cluster hold nothing to draw.
        if (leaf.cluster < 0 || !isClusterVisible(cameraCluster, leaf.cluster) || leaf.box.culledBy(clip)) return;
        visibleLeaves.push_back(l);
    };
    // Children follow their parents (the loader checks), so the walk ends;
    // a leaf reached twice is taken once.
    nodeStack.clear();
    if (nodes.size() > 0) nodeStack.push_back(0);
    while (!nodeStack.empty()) {
        const int index = nodeStack.back();
        nodeStack.pop_back();
        if (index < 0) {
            const int l = -(index + 1);
            if (l < leaves.size() && !reachedLeaves.test(l)) visit(l);
            continue;
        }
        const Node& node = nodes[index];
        const Plane& plane = planes[node.plane];
        const bool eyeInFront = plane.normal.dot(eye) - plane.distance >= 0;
        // The far side goes on the stack first, so the near side is walked first.
        nodeStack.push_back(eyeInFront ? node.back : node.front);
        nodeStack.push_back(eyeInFront ? node.front : node.back);
    }
    for (int l = 0; l < leaves.size(); ++l) {
        if (!reachedLeaves.test(l)) visit(l);
    }
}

void Map::gatherLeafFaces(int l, bool translucent) {
    const Leaf& leaf = leaves[l];
    for (int k = leaf.firstLeafFace + leaf.numLeafFaces - 1; k >= leaf.firstLeafFace; --k) {
        const int face = leafFaces[k];
        if (drawnFaces.test(face)) continue;
        const FaceSet* set = faceArray[face];
        if (set != nullptr && isTranslucent(*set) != translucent) continue;
        drawnFaces.set(face);
        addToGather(face);
    }
}

void Map::gather(RenderDevice* renderDevice, const GCamera& camera) {
    opaqueFaces.fastClear();
    translucentFaces.fastClear();
    const CoordinateFrame& frame = camera.getCoordinateFrame();
    const int cameraLeaf = findLeaf(frame.translation);
    const int cameraCluster = cameraLeaf >= 0 ? leaves[cameraLeaf].cluster : -1;
    Array<G3D::Plane> clip;
    camera.getClipPlanes(renderDevice->getViewport(), clip);
    drawnFaces.clear();

    if (m_version == 30) {
        // Version-30 leaves list no faces: every face is a candidate.
        for (int f = 0; f < faceArray.size(); ++f) {
            drawnFaces.set(f);
            addToGather(f);
        }
        return;
    }

    gatherVisibleLeaves(frame.translation, cameraCluster, clip);
    // Opaque faces nearest first; translucent ones in the leaves' file order.
    for (int l : visibleLeaves) gatherLeafFaces(l, false);
    std::sort(visibleLeaves.begin(), visibleLeaves.end());
    for (int l : visibleLeaves) gatherLeafFaces(l, true);
    for (int f : brushModelFaces) addToGather(f);
}

void Map::renderFaceArray(const Array<FaceSet*>& faces) {
    glPushAttrib(ALL_SERVER_ATTRIBUTES);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // Every negative light-map index means the default light map; the first
    // face sets the light-map state whatever its index, as no face has -2.
    int lastTexture = -1, lastLightmap = -2;
    bool lastWasWhite = false;
    for (int i = 0; i < faces.size(); ++i) {
        FaceSet* set = faces[i];
        const TextureRef& base = textures[set->textureID];
        // A light-mapped face without its base texture is drawn on white
        // rather than on whatever unit 0 held before.
        const bool wantWhite = base.isNull() && set->lightmapID >= 0 && whiteTexture.notNull();
        if (set->textureID != lastTexture || wantWhite != lastWasWhite) {
            glActiveTexture(GL_TEXTURE0_ARB);
            const TextureRef& bind = base.notNull() ? base : (wantWhite ? whiteTexture : base);
            if (bind.notNull()) {
                glEnable(GL_TEXTURE_2D);
                glClientActiveTexture(GL_TEXTURE0_ARB);
                glBindTexture(GL_TEXTURE_2D, bind->openGLID());
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            }
            lastTexture = set->textureID;
            lastWasWhite = wantWhite;
        }
        const int lightmapKey = set->lightmapID >= 0 ? set->lightmapID : -1;
        if (lightmapKey != lastLightmap) {
            glActiveTexture(GL_TEXTURE1_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 2.0f);
            glEnable(GL_TEXTURE_2D);
            const TextureRef& lightmap = set->lightmapID >= 0 ? lightmaps[set->lightmapID] : defaultLightmap;
            if (lightmap.notNull()) glBindTexture(GL_TEXTURE_2D, lightmap->openGLID());
            lastLightmap = lightmapKey;
        }
        set->render(this);
    }
    glPopClientAttrib();
    glPopAttrib();
}

void Map::render(RenderDevice* renderDevice, const GCamera& camera) {
    if (whiteTexture.isNull() && makeTextures) {
        const uint8 white[3] = {255, 255, 255};
        whiteTexture = Texture::fromMemory("White", white, TextureFormat::RGB8, 1, 1, TextureFormat::RGB8,
                                           Texture::CLAMP, Texture::NO_INTERPOLATION, Texture::DIM_2D);
    }
    gather(renderDevice, camera);

    glPushAttrib(ALL_SERVER_ATTRIBUTES);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);

    glCullFace(GL_FRONT);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);

    glClientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glClientActiveTexture(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    glColor4f(1, 1, 1, 1);
    renderFaceArray(opaqueFaces);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, ALPHA_CUTOFF);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);

    glColor4f(1, 1, 1, 1);
    renderFaceArray(translucentFaces);

    glPopClientAttrib();
    glPopAttrib();
}

void Map::resetLights() const {
    for (int i = 1; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glEnable(GL_LIGHT0);
    glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 180);
    glLightf(GL_LIGHT0, GL_SPOT_EXPONENT, 0);
}

}  // namespace BSPMAP

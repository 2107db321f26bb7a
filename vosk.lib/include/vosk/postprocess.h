// PostProcess: the World's screen-space pass after the scene is drawn: a
// bloom (the bright parts of the frame, blurred at an eighth of the screen
// size, smoothed over time and added back) and a brightening tone curve on
// every colour channel. While it is active the World's lighting and sky
// colours are dimmed, so that bloom and curve do not wash the scene out.
//
// The path is chosen once per program by the first PostProcess, from the
// extensions of the current context: the GLSL path (mode 4) when non-power-
// of-two textures and GLSL fragment shaders exist, else nothing (mode 0). A
// texture-combiner path for GL_ATI_fragment_shader (mode 2: tone curve only)
// is kept but never chosen. Without a context (headless tools and tests) the
// mode is 0: render does nothing and the dimming factors are 1.
#pragma once

#include <memory>
#include <string>

#include "G3D/ReferenceCount.h"

namespace G3D {
class Lighting;
typedef ReferenceCountedPointer<Lighting> LightingRef;
class LightingParameters;
class RenderDevice;
class Texture;
typedef ReferenceCountedPointer<Texture> TextureRef;
}  // namespace G3D

namespace vosk {

class PostProcess {
public:
    enum Mode { MODE_OFF = 0, MODE_UNDETECTED = 1, MODE_COMBINERS = 2, MODE_GLSL = 4 };

    // Detects the mode on the first construction of the program, then makes
    // the tone-curve textures (once per program) and the shaders or the
    // combiner program of the mode.
    PostProcess();
    ~PostProcess();

    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    // The pass over the frame in the back buffer; nothing unless enabled and
    // the mode is 2 or 4. Leaves the render device's state as it found it.
    void render(G3D::RenderDevice* rd);

    // A new lighting copied from lighting with its four colours and the
    // colour of every light scaled by dimFactor(); a null lighting gives null.
    G3D::LightingRef adjustLighting(const G3D::LightingRef& lighting) const;
    // A copy with the five colours scaled by dimFactor(), the sky colour
    // (the second) by 0.5 while the pass is active.
    G3D::LightingParameters adjustSkyParameters(const G3D::LightingParameters& params) const;

    // 0.75 while enabled and the mode is not 0, else 1.
    float dimFactor() const;

    void setEnabled(bool e) { enabled = e; }
    bool isEnabled() const { return enabled; }

    // The program-wide mode (1 until the first PostProcess detects it).
    static int mode();
    // Forgets the detected mode and the program-wide textures and shaders,
    // so the next PostProcess detects again (tests that switch contexts).
    static void resetProgramState();
    // Skips the detection: the next PostProcess takes mode (0, 2 or 4) and
    // makes its textures and programs. The only way to reach the combiner
    // path, for checking it against the GLSL path.
    static void selectMode(int mode);

    // Makes the GLSL path's bloom and composite shaders from these pixel
    // sources (the built-in ones in the constructor). When either does not
    // compile or link, post-processing is switched off for the run (mode 0:
    // no pass, no dimming) and one line goes to the log. Returns whether the
    // shaders are in use. Needs a context.
    static bool makeShaders(const std::string& bloomSource, const std::string& compositeSource);

    // Entry i of the tone curve: (1 - (1 - i/255)^1.9) * 255, rounded.
    static int ramp(int i);

    // The screen copy and the bloom maps (null until the first render).
    const G3D::TextureRef& screenTexture() const;
    const G3D::TextureRef& bloomTexture(int i) const;

    // Which bloom map (0 or 1) a frame draws with: the second for the right
    // eye (draw buffer FRONT_RIGHT of a stereo context, or BACK_RIGHT), and
    // the first when the second does not exist.
    static int bloomMapIndex(bool stereo, int drawBuffer, bool secondExists);

    // Builds a PostProcess for World::setPostProcessFactory.
    static std::shared_ptr<PostProcess> make();

private:
    // Makes (or keeps) the screen and bloom textures for the viewport.
    void allocateScreenTextures(G3D::RenderDevice* rd);
    // The bloom map to draw with this frame.
    const G3D::TextureRef& chooseBloomMap(G3D::RenderDevice* rd) const;
    void renderGLSL(G3D::RenderDevice* rd);
    void renderCombiners(G3D::RenderDevice* rd);

    // "Copied Screen Image".
    G3D::TextureRef screenImage;
    bool stereo = false;
    // "Bloom map"; the second only for a stereo context.
    G3D::TextureRef bloomMap[2];
    bool enabled = true;
};

}  // namespace vosk

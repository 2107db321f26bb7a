// The level textures, drawn here at about half their intended brightness
// (the game brightens level textures by 2).
#pragma once

#include <string>
#include <vector>

#include "Image.h"

namespace levelgen {

struct DrawnTexture {
    std::string name;  // the texture record's name, e.g. "textures/field"
    tools::Image image;
};

// Every texture the generated levels use, 256 x 256 RGB, tileable.
std::vector<DrawnTexture> drawLevelTextures();

// Writes each texture as <folder>/<name>.jpg (folders are made as needed).
void writeLevelTextures(const std::string& folder, const std::vector<DrawnTexture>& textures);

}  // namespace levelgen

// The sample builder's "--scale N": the finished sample level's creatures,
// rigid instances and effects multiplied (see level_scale.h), their
// footprints taken from the geometry files the parts wrote.
#pragma once

#include <filesystem>
#include <string>

#include "level_fixture.h"

// Multiplies the level's creatures, rigid instances and effects by Factor;
// geometry resources are read from LevelDir. False with a message.
bool sample_ScaleLevel(level_fixture& Level, const std::filesystem::path& LevelDir, int Factor, std::string& Error);

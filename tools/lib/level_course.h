// The sample level's climbing course, built for the sample data and for the
// tests that load it: a tower against the room's +x wall with a ladder, a
// climbable wall and a steep slide, a pool to wade and a platform on a path.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_course_guids
{
    u64 Tower = 0, Ladder = 0, ClimbWall = 0, Slide = 0, Pool = 0, PlatformPath = 0, Platform = 0;
};

// Writes the course's geometry and textures into Dir, appends its objects to
// Objects and its geometry files to Resources; the objects take GuidBase + 1
// onwards. False with Error when a file cannot be written.
bool level_Course(const std::filesystem::path& Dir, u64 GuidBase, std::vector<level_fixture_object>& Objects,
                  std::vector<std::string>& Resources, level_course_guids& Guids, std::string& Error);

// The path strings that dumkin_path_define (cmake/Dumkin.cmake) gives a
// target: forced into the target's files, each name defined in a generated
// file of the target's own.
#pragma once

extern const char dumkin_path_DUMKIN_SOURCE_ROOT[];
extern const char dumkin_path_DUMKIN_DATA_TOOL[];
extern const char dumkin_path_DUMKIN_SAMPLE_CACHE[];

// Stand-in until the level scripts land: every story level behaves as the
// base class (no packages, no story logic, only the pedestal in its saves).
// The Default level is built (LevelDefault.cpp).
#include "Support/Levels/LevelClasses.h"

#define LEVEL_SEAM_BODY(Name)                                                                                         \
    Name::Name() = default;                                                                                           \
    Name::~Name() = default;

LEVEL_SEAM_BODY(LevelSlumberfield)
LEVEL_SEAM_BODY(LevelQuillstead)
LEVEL_SEAM_BODY(LevelSpitSupper)
LEVEL_SEAM_BODY(LevelCragpit)
LEVEL_SEAM_BODY(LevelUpcliff)
LEVEL_SEAM_BODY(LevelGlintfall)
LEVEL_SEAM_BODY(LevelGloamwald)
LEVEL_SEAM_BODY(LevelSpiderBoss)
LEVEL_SEAM_BODY(LevelCasksAdrift)
LEVEL_SEAM_BODY(LevelFennport)
LEVEL_SEAM_BODY(LevelVarnox)
LEVEL_SEAM_BODY(LevelCinderCrag)
LEVEL_SEAM_BODY(LevelStormBreak)

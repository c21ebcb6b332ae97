// The story level classes. Each derives from level and overrides what its
// level needs; LevelCreate picks one by the level's name. Main thread only.
#pragma once

#include "Support/Levels/Level.h"

#define LEVEL_CLASS(Name)                                                                                             \
    class Name : public level                                                                                         \
    {                                                                                                                 \
    public:                                                                                                           \
        Name();                                                                                                       \
        ~Name() override;                                                                                             \
    }

// Any level the factory does not know: it only loads the common sound-effect
// sets (GUI, Player, Weapons, AMB_Weather, Ring) and unloads them at Kill.
class LevelDefault : public level
{
public:
    LevelDefault();
    ~LevelDefault() override;
    void Init() override;
    void Kill() override;
};

LEVEL_CLASS(LevelSlumberfield);
LEVEL_CLASS(LevelQuillstead);
LEVEL_CLASS(LevelSpitSupper);
LEVEL_CLASS(LevelCragpit);
LEVEL_CLASS(LevelUpcliff);
LEVEL_CLASS(LevelGlintfall);
LEVEL_CLASS(LevelGloamwald);
LEVEL_CLASS(LevelSpiderBoss);
LEVEL_CLASS(LevelCasksAdrift);
LEVEL_CLASS(LevelFennport);
LEVEL_CLASS(LevelVarnox);
LEVEL_CLASS(LevelCinderCrag);
LEVEL_CLASS(LevelStormBreak);

#undef LEVEL_CLASS

// The story level classes and the level table. Each class derives from level
// and overrides what its chapter needs; LevelCreate picks one by the level's
// name through the table. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Cragpit/LevelCragpit.h"
#include "Support/Story/Levels/Gloamwald/LevelGloamwald.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/Story/Levels/SpitSupper/LevelSpitSupper.h"
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Support/Characters/Level/Level.h"

// The story levels' rows, in the order the factory compares their keys.
const level_row* level_GetTable(s32& Count);
// The row of a level name (any case); NULL for a name outside the table.
const level_row* level_FindRow(const char* pName);
// The Default level's row.
const level_row& level_DefaultRow();
// The dialogue packages (file names) the class of a level name loads: its
// row's, or "DX_<name>.audiopkg" for a level outside the table.
void level_DialoguePackages(const char* pLevelName, qarray<qstring>& Packages);

// The resources a level's class preloads in its Init (by the table's key, any
// case; none for other names). The sample data ships stand-ins for them.
const char* const* level_GetPreloads(const char* pKey, s32& Count);

// The combat skills the first chapter gives: items 38 to 43, 29 to 37, then
// 44 to 46, each set to 1 (clamped to its item's range).
void level_GrantCombatSkills();

// Any level the table does not name: the common sound-effect sets (GUI,
// Player, Weapons, AMB_Weather, Ring). A level outside the story that has a
// name of its own also gets the packages named after it:
// "<name>_SubTitles.bin" and "Audio/DX_<name>.audiopkg".
class LevelDefault : public level
{
public:
    explicit LevelDefault(const char* pLevelName = nullptr);
    ~LevelDefault() override;
    void Init() override;
    void Kill() override;

private:
    qstring m_Subtitles; // "" when the level name is no plain file name
    qstring m_Dialogue;
    qstring m_DialoguePath; // the loaded dialogue package; "" while none is
};

// A story level whose Init and Kill load and unload its row's packages.
#define LEVEL_ROW_CLASS(Name)                                                                                         \
    class Name : public level                                                                                         \
    {                                                                                                                 \
    public:                                                                                                           \
        explicit Name(const level_row* pRow) : level(pRow) {}                                                         \
        void Init() override;                                                                                         \
        void Kill() override;                                                                                         \
    }

LEVEL_ROW_CLASS(LevelSpiderBoss);
LEVEL_ROW_CLASS(LevelCasksAdrift);

#undef LEVEL_ROW_CLASS

// The dream level that opens the game: every combat skill, goblin and soldier
// props preloaded, a blue screen tint; leaving it lowers the lights gathered
// for each character to 2 for the rest of the run.
class LevelSlumberfield : public level
{
public:
    explicit LevelSlumberfield(const level_row* pRow) : level(pRow) {}
    void Init() override;
    void Kill() override;
    void PreHudRender() override;
};

// The chapters with set pieces of their own.
#include "Support/Story/Levels/Scripts/LevelGlintfall.h"
#include "Support/Story/Levels/Scripts/LevelStormBreak.h"

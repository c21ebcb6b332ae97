// Switches of this program and the automated runs. Ours are taken off the
// command line; the platform layer's own ("/adapter", "/size", ...) pass on
// once their values are checked (Switches.h); anything else is refused.
#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/AutoRun/AppBasics.h"
#include "Apps/Tolvane/AutoRun/AutoRunHost.h"
#include "Apps/Tolvane/AutoRun/AutoRunLock.h"
#include "Apps/Tolvane/AutoRun/AutoRunWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "Apps/Tolvane/AutoRun/AutoRunEvents.h"
#include "Apps/Tolvane/AutoRun/AutoRunMusic.h"
#include "Apps/Tolvane/AutoRun/AutoRunPlacedAudio.h"
#include "Apps/Tolvane/AutoRun/CameraReport.h"
#include "Apps/Tolvane/Framework/LayerMgr.h"
#include "Apps/Tolvane/AutoRun/KeyPlayback.h"
#include "Apps/Tolvane/AutoRun/Switches.h"
#include "Apps/Tolvane/Settings/Settings.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Level/LevelReportHooks.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_device.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Support/Base/Animation/AnimRequests.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/QuestItemPopup.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_dialog.h"
#include "Support/Screens/Dialogs/dlg_Credits.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/Screens/LoadSaveMgr/LoadSaveMgr_PC.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WemblePlayback.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Boxes/dlg_MessageBox.h"
#include "Support/Render/Light/Light.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/LoadScreen.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_time.h"

namespace
{
// The level frames whose times the opening figure sums: where a frame that
// waits on programs being built for its first draws shows.
constexpr s32 AUTORUN_OPENING_FRAMES = 10;

struct autorun_state
{
    std::string DataRoot; // as given, whatever its length: the data-root check judges it
    char Level[GAME_LEVEL_NAME_SIZE] = {};
    s32 FrameLimit = 0;      // level frames per level run; 0 none
    f32 SecondsLimit = 0.0f; // seconds per level run; 0 none
    bool bSaveTest = false;
    bool bNewGame = false; // "/newgame": the level runs as a game begun with New
    bool bWiringCheck = false; // "/wiring": the wiring check when the first level has loaded
    bool bDeveloper = false;   // "/dev"
    bool bTester = false;      // "/tester"
    s32 WiringProblems = -1;   // what it found; -1 before it ran
    std::string CapturePath; // "/capture FILE": the last frame of the run as a TGA
    std::vector<wemble_playback_step> Input; // "/input SEQUENCE": the player's controls by level frame
    bool bCaptured = false;       // the capture was tried
    bool bCaptureWritten = false; // and its file written

    qtimer ProcessTimer;
    f32 FirstLevelFrameMs = -1.0f;
    f32 AppInitMs = 0.0f;
    qtimer LoadTimer;
    f32 LoadMs[4] = {};
    char LoadName[4][GAME_LEVEL_NAME_SIZE] = {}; // the level each of those loads opened
    s32 LoadCount = 0;
    char LoadedLevel[GAME_LEVEL_NAME_SIZE] = {};
    // The hidden frames of the level load under way, one word each ("16/40").
    std::string HiddenFrames;
    s32 HiddenFrameCount = 0;

    // The current level run.
    s32 RunIndex = 0;        // 0 first run, 1 after the reload
    s32 RunFrames = 0;
    qtimer RunTimer;

    // Frame times of level frames (the first frame of a run, which holds the
    // load, is left out).
    f64 FrameMsSum = 0.0;
    s32 FrameMsCount = 0;
    f32 FrameMsMin = 1e9f;
    f32 FrameMsMax = 0.0f;
    s32 Histogram[MAIN_FRAME_HISTOGRAM] = {};
    // The main thread's processor time over the same frames.
    f64 CpuMsAtLastFrame = 0.0;
    f64 FrameCpuMsSum = 0.0;
    // The first level frames of the first run: their summed time and the
    // longest (a frame that waits on the driver building programs shows here).
    f64 OpeningMsSum = 0.0;
    f32 OpeningMsMax = 0.0f;
    // The device's draw calls over the same frames, and its programs: those
    // built by the end of the first load, those built in the frames after it.
    u32 DrawsAtLastFrame = 0;
    f64 DrawsSum = 0.0;
    u32 DrawsMax = 0;
    s32 DrawsMaxFrame = 0;
    s32 ProgramsAtLoad = -1;
    s32 ProgramsInFrames = 0;
    s32 ProgramsInFirstFrame = 0;
    s32 FirstProgramFrame = 0;
    // Every level frame's time and main-thread processor time, for the percentiles.
    std::vector<f32> FrameMsList, FrameCpuMsList;

    // Save test steps: 0 none yet, 1 save written (waiting for the thumbnail),
    // 2 load requested, 3 done.
    s32 SaveStep = 0;
    s32 SaveWaitFrames = 0;
    bool bSaveWritten = false;
    bool bThumbnailWritten = false;
    bool bThumbnailTried = false;
    bool bRestored = false;
    bool bSaveLoading = false;    // a level loaded for a save: its state comes back at its first step
    bool bRestoreRefused = false; // the save test's restore refused the save
    s32 LoadFailures = 0;         // saves the store refused, as reported
    bool bWaitingForLoad = false; // a level run was ended: nothing until the next load
    bool bEndPrinted = false;     // the first run's end report is out
    bool bLevelFailed = false;    // an automated run whose level could not be opened

    // Recorded runs through the front end.
    std::vector<keyplay_step> Keys; // "/keys SEQUENCE"
    bool bKeys = false;
    std::vector<s32> Shots;         // "/shots F1,F2": program frames written with the capture prefix
    FILE* pCues = nullptr;          // "/cues FILE": every sound asked for, with its frame
    s32 SoundsAsked = 0;            // sounds asked for in the first level run
    std::vector<std::string> SoundsMissing; // names no loaded package holds, each once, in first-asked order
    // Names asked for while the level loads its objects, before its level
    // class has loaded its sound sets: reported apart, as their owners may
    // ask again once the level runs.
    std::vector<std::string> SoundsMissingAtLoad;
    s32 EffectsAsked = 0;                    // effects objects were given in the first level run
    std::vector<std::string> EffectsMissing; // names no "Effects" folder holds, each once, in first-asked order
    bool bLoadingLevel = false;
    bool bFrontEnd = false;         // "/frontend STATE[,CHAPTER]"
    s32 FrontState = 0;
    s32 FrontChapter = -1;
    s32 FrontPennies = 0;           // the purse the front end starts with
    bool bFrontStarted = false;     // program frame 0 has begun
    u64 Frame0 = 0;
    // Front-end frames (flips outside a level) and the time between
    // consecutive ones, for their rate in the figures.
    s32 FrontFrames = 0;
    f64 FrontSeconds = 0.0;
    qtick LastFrontFlip = 0;
    bool bPaused = false;           // the pause as last reported
    const ui_dialog* pPage = nullptr; // the pause page as last reported
    bool bPopUp = false;            // the quest-item pop-up as last reported
    bool bRanOut = false;           // the recorded run did not end in time
    s32 FrontWaitFrom = 0;          // program frame since which the front end waits unchanged
    s32 ShotsWritten = 0;
    s32 ShotsFailed = 0;
};
autorun_state s_Run;

// What the first level run did in a fight, printed as it happens: the
// player's lock taking and ending, the hits he takes, each NPC's health
// changing and its removal. A few lines only, so a long run stays readable;
// the hits the player takes are never left out (half a second at least
// lies between two).
constexpr s32 AUTORUN_COMBAT_LINES = 96;
struct autorun_npc_seen
{
    guid Guid = 0;
    f32 Health = 0.0f;
    bool bRemoved = false;
    std::string State; // the behaviour state's name ("" without one)
    s32 Hits = 0;      // attack pains it landed so far
    s32 PlayerHits = 0; // of them, those on a step the player was hit
};
// Behaviour-state changes have their own allowance, so a restless NPC cannot
// crowd the fight's lines out.
constexpr s32 AUTORUN_STATE_LINES = 48;
struct autorun_combat
{
    guid Lock = 0;
    f32 HitDelay = 0.0f; // the player's wait after a taken hit, last frame
    s32 MeterKind = -1;  // the HUD character meter's kind while shown, -1 hidden
    s32 BossMeter = -1;  // the HUD boss meter's value (an anger or a power) while shown, -1 hidden
    s32 Awareness = -1;  // the HUD awareness meter's value while shown, -1 hidden
    f32 Health = 0.0f;   // the player's health, last frame
    bool bPlacedSeen = false;
    std::vector<guid> PlacedCourage; // courage pickups of the level at its first frame
    std::vector<autorun_npc_seen> Npcs;         // in the order first seen
    std::unordered_map<guid, size_t> NpcAt;     // each one's place in Npcs
    s32 Lines = 0;
    s32 StateLines = 0;
    // The sound mixer's output position (frames) at each level frame, so a
    // recording of the output can be matched to the frames of the run.
    std::vector<s64> AudioAt;
};
autorun_combat s_Combat;

// An object's name for a report line: printable ASCII only, as much as the
// buffer holds (the 63 characters of a name from level data in the callers'
// 64 bytes).
void autorun_PrintableName(object* p, char* pOut, s32 Size)
{
    const char* pName = p ? p->GetName() : nullptr;
    s32 n = 0;
    for (; pName && pName[n] && n + 1 < Size; n++)
        pOut[n] = (pName[n] >= 0x20 && pName[n] < 0x7F && pName[n] != '"') ? pName[n] : '?';
    pOut[n] = 0;
}

// The NPCs of the level, removed ones too, in slot order.
void autorun_CollectNpcs(std::vector<NPCObject*>& Out)
{
    Out.clear();
    const s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (p && p->GetType() == NPC_TYPE_ID)
            Out.push_back(static_cast<NPCObject*>(p));
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

bool autorun_StateLine()
{
    if (s_Combat.StateLines > AUTORUN_STATE_LINES)
        return false;
    if (s_Combat.StateLines++ == AUTORUN_STATE_LINES)
    {
        printf("dumkin: (further state lines left out)\n");
        return false;
    }
    return true;
}

bool autorun_CombatLine()
{
    if (s_Combat.Lines > AUTORUN_COMBAT_LINES)
        return false;
    if (s_Combat.Lines++ == AUTORUN_COMBAT_LINES)
    {
        printf("dumkin: (further fight lines left out)\n");
        return false;
    }
    return true;
}

// Calls Fn(pickup, collected, amount) for each courage pickup (item types 9
// to 14) of the level, as the player's pickup queries see them (none without them).
template <typename FN>
void autorun_ForEachCourage(FN&& Fn)
{
    const wemble_objects& O = wembleobjects_Get();
    if (!O.Pickup_GetItemType || !O.Pickup_IsCollected)
        return;
    const s32 Depth = g_ObjMgr.StartTypeLoop(PICKUP_TYPE);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot != -1; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p || p->GetType() != PICKUP_TYPE)
            continue;
        const s32 Item = O.Pickup_GetItemType(p);
        if (Item >= 9 && Item <= 14)
            Fn(p, O.Pickup_IsCollected(p) != FALSE, O.Pickup_GetAmount ? O.Pickup_GetAmount(p) : 0.0f);
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

// The courage pickups of the level not yet taken.
void autorun_CourageInLevel(std::vector<guid>& Out)
{
    Out.clear();
    autorun_ForEachCourage([&Out](object* p, bool bCollected, f32) {
        if (!bCollected)
            Out.push_back(p->GetGuid());
    });
}

// Courage pickups dropped in the run (not placed in the level): how many are
// not taken, and what the taken and the untaken ones are worth.
struct autorun_dropped_courage
{
    s32 Left = 0;
    f32 TakenWorth = 0.0f, LeftWorth = 0.0f;
};
autorun_dropped_courage autorun_DroppedCourage()
{
    autorun_dropped_courage D;
    autorun_ForEachCourage([&D](object* p, bool bCollected, f32 Amount) {
        const std::vector<guid>& Placed = s_Combat.PlacedCourage;
        if (std::find(Placed.begin(), Placed.end(), p->GetGuid()) != Placed.end())
            return;
        (bCollected ? D.TakenWorth : D.LeftWorth) += Amount;
        D.Left += bCollected ? 0 : 1;
    });
    return D;
}

// One level frame of the first run: prints what changed in the fight.
void autorun_WatchCombat()
{
    if (s_Run.RunIndex != 0 || !g_pWemble)
        return;
    if (!s_Combat.bPlacedSeen)
    {
        s_Combat.bPlacedSeen = true;
        autorun_CourageInLevel(s_Combat.PlacedCourage);
        s_Combat.Health = g_pWemble->GetHealth();
    }
    const guid Lock = g_pWemble->m_bTargeting ? g_pWemble->GetCurrentTargetGuid() : 0;
    if (Lock != s_Combat.Lock)
    {
        s_Combat.Lock = Lock;
        char Name[64];
        autorun_PrintableName(Lock ? g_ObjMgr.LockObjectEvenIfDeactivated(Lock) : nullptr, Name, sizeof(Name));
        if (autorun_CombatLine())
        {
            if (Lock)
                printf("dumkin: frame %d: lock on \"%s\"\n", s_Run.RunFrames, Name);
            else
                printf("dumkin: frame %d: lock released\n", s_Run.RunFrames);
        }
    }
    // The HUD's character meter (a boss's health) appearing and going.
    const s32 MeterKind = g_Hud.GetCharacterMeter() >= 0 ? g_Hud.GetCharacterMeterKind() : -1;
    if (MeterKind != s_Combat.MeterKind && autorun_CombatLine())
    {
        if (MeterKind >= 0)
            printf("dumkin: frame %d: hud character meter %d shown, its picture %s\n", s_Run.RunFrames, MeterKind,
                   g_Hud.HasCharacterMeterPicture() ? "loaded" : "missing");
        else
            printf("dumkin: frame %d: hud character meter hidden\n", s_Run.RunFrames);
    }
    s_Combat.MeterKind = MeterKind;
    // The HUD's boss meter appearing, filling up and going.
    const s32 BossMeter = g_Hud.GetBossMeter();
    if (BossMeter != s_Combat.BossMeter && (BossMeter < 0 || s_Combat.BossMeter < 0 || BossMeter >= 100) &&
        autorun_CombatLine())
    {
        if (BossMeter < 0)
            printf("dumkin: frame %d: hud boss meter hidden\n", s_Run.RunFrames);
        else
            printf("dumkin: frame %d: hud boss meter %s at %d\n", s_Run.RunFrames,
                   s_Combat.BossMeter < 0 ? "shown" : "full", BossMeter);
    }
    s_Combat.BossMeter = BossMeter;
    // The awareness meter (a sleeping or watching boss's): shown, hidden, and
    // each step of ten it crosses.
    const s32 Awareness = g_Hud.GetAwarenessMeter() >= 0 ? g_Hud.GetAwarenessMeter() : -1;
    const bool bShown = Awareness >= 0, bWasShown = s_Combat.Awareness >= 0;
    if ((bShown != bWasShown || (bShown && Awareness / 10 != s_Combat.Awareness / 10)) && autorun_CombatLine())
    {
        if (bShown)
            printf("dumkin: frame %d: hud awareness meter %d\n", s_Run.RunFrames, Awareness);
        else
            printf("dumkin: frame %d: hud awareness meter hidden\n", s_Run.RunFrames);
    }
    s_Combat.Awareness = Awareness;
    // A taken hit starts half a second in which no other counts. A hit in the
    // step between a death and the saved state's restore is undone by the
    // restore (the health rose in the same frame): the return's own lines
    // report that frame.
    const f32 Health = g_pWemble->GetHealth();
    const bool bPlayerHit = g_pWemble->m_fHitDelay > s_Combat.HitDelay + 0.25f && Health <= s_Combat.Health;
    if (bPlayerHit)
        printf("dumkin: frame %d: player hit, health %.0f\n", s_Run.RunFrames, Health);
    s_Combat.HitDelay = g_pWemble->m_fHitDelay;
    s_Combat.Health = Health;
    std::vector<NPCObject*> Npcs;
    autorun_CollectNpcs(Npcs);
    for (NPCObject* p : Npcs)
    {
        const f32 Health = p->GetHealth();
        const bool bRemoved = (p->GetControlFlags() & NPC_CF_REMOVED) != 0;
        const char* pState = p->GetBehaviourStateName();
        const auto Found = s_Combat.NpcAt.try_emplace(p->GetGuid(), s_Combat.Npcs.size());
        if (Found.second)
        {
            s_Combat.Npcs.push_back({p->GetGuid(), Health, bRemoved, pState, p->GetHitsLanded()});
            continue;
        }
        autorun_npc_seen* pSeen = &s_Combat.Npcs[Found.first->second];
        // Named only for a line that is printed: a scaled level watches
        // a thousand NPCs every frame.
        char Name[64] = {};
        auto Named = [&Name, p]() -> const char* {
            if (!Name[0])
                autorun_PrintableName(p, Name, sizeof(Name));
            return Name;
        };
        // State names come from the factory's keys: printable already.
        if (pSeen->State != pState)
        {
            if (autorun_StateLine())
                printf("dumkin: frame %d: npc \"%s\" state %s -> %s\n", s_Run.RunFrames, Named(),
                       pSeen->State.empty() ? "none" : pSeen->State.c_str(), pState[0] ? pState : "none");
            pSeen->State = pState;
        }
        if (Health != pSeen->Health && autorun_CombatLine())
            printf("dumkin: frame %d: npc \"%s\" health %.0f -> %.0f\n", s_Run.RunFrames, Named(), pSeen->Health,
                   Health);
        if (bRemoved != pSeen->bRemoved && autorun_CombatLine())
            printf("dumkin: frame %d: npc \"%s\" %s\n", s_Run.RunFrames, Named(), bRemoved ? "removed" : "back");
        // Whose attack landed on the step the player was hit.
        if (bPlayerHit && p->GetHitsLanded() > pSeen->Hits)
        {
            pSeen->PlayerHits++;
            printf("dumkin: frame %d: player hit by npc \"%s\"\n", s_Run.RunFrames, Named());
        }
        pSeen->Health = Health;
        pSeen->bRemoved = bRemoved;
        pSeen->Hits = p->GetHitsLanded();
    }
}

// The animations asked for in the first run, one line per asker and kind,
// then each one that no animation answered.
void autorun_PrintAnimRequests()
{
    const s32 n = animreq_GetCount();
    s32 Missing = 0;
    std::vector<std::string> Lines; // "kind\twho" of each line, in first-asked order
    std::vector<std::string> Texts;
    for (s32 i = 0; i < n; i++)
    {
        animreq_kind Kind;
        const char *pWho, *pWhat;
        bool bFound;
        animreq_Get(i, &Kind, &pWho, &pWhat, &bFound);
        const std::string Key = std::string(Kind == ANIMREQ_BY_TYPE ? "type" : "name") + "\t" + pWho;
        const size_t k = std::find(Lines.begin(), Lines.end(), Key) - Lines.begin();
        if (k == Lines.size())
        {
            Lines.push_back(Key);
            Texts.push_back(std::string("dumkin: animations by ") + (Kind == ANIMREQ_BY_TYPE ? "type" : "name") +
                            " from \"" + pWho + "\":");
        }
        Texts[k] += std::string(" ") + pWhat;
        Missing += bFound ? 0 : 1;
    }
    for (const std::string& t : Texts)
        printf("%s\n", t.c_str());
    for (s32 i = 0; i < n; i++)
    {
        animreq_kind Kind;
        const char *pWho, *pWhat;
        bool bFound;
        if (animreq_Get(i, &Kind, &pWho, &pWhat, &bFound) && !bFound)
            printf("dumkin: MISSING animation %s \"%s\" from \"%s\"\n", Kind == ANIMREQ_BY_TYPE ? "type" : "name",
                   pWhat, pWho);
    }
    printf("dumkin: animations requested: %d, missing: %d\n", n, Missing);
}

// The end of the first run: the player's fighting state and every NPC's.
void autorun_PrintCombatEnd()
{
    const wembleInventory& Inv = g_WembleInventory;
    const wemble& W = *g_pWemble;
    const char* pHand = W.m_bStaffInHand ? "staff" : W.m_bGlinderInHand ? "sword" : W.m_bStoneInHand ? "stones" : "none";
    char Lock[64] = "none";
    if (W.m_bTargeting && W.GetCurrentTargetGuid())
    {
        char Name[56];
        autorun_PrintableName(g_ObjMgr.LockObjectEvenIfDeactivated(W.GetCurrentTargetGuid()), Name, sizeof(Name));
        snprintf(Lock, sizeof(Lock), "\"%s\"", Name);
    }
    printf("dumkin: player health %.0f of %.0f, in hand %s, lock %s\n", W.GetHealth(), Inv.GetMaxHealth(), pHand,
           Lock);
    // Kills are counted by the weapon in hand: 179 sword, 180 staff, 181 other.
    const autorun_dropped_courage Dropped = autorun_DroppedCourage();
    printf("dumkin: courage %.0f, dropped courage left %d, kills by staff %.0f, by sword %.0f, other %.0f\n",
           Inv.GetItemCount(WEMBLE_ITEM_COURAGE), Dropped.Left, Inv.GetItemCount(180), Inv.GetItemCount(179),
           Inv.GetItemCount(181));
    printf("dumkin: dropped courage worth %.0f taken, %.0f left\n", Dropped.TakenWorth, Dropped.LeftWorth);
    std::vector<NPCObject*> Npcs;
    autorun_CollectNpcs(Npcs);
    for (NPCObject* p : Npcs)
    {
        char Name[64];
        autorun_PrintableName(p, Name, sizeof(Name));
        const vector3& P = p->GetPosition();
        const bool bRemoved = (p->GetControlFlags() & NPC_CF_REMOVED) != 0;
        // Switched off: neither drawn nor thinking (a crow flown off).
        const bool bOff = !(p->GetControlFlags() & NPC_CF_DO_RENDER) && !p->IsStateControllerEnabled();
        s32 PlayerHits = 0;
        for (const autorun_npc_seen& S : s_Combat.Npcs)
            if (S.Guid == p->GetGuid())
                PlayerHits = S.PlayerHits;
        printf("dumkin: npc \"%s\" at %.1f %.1f %.1f health %.0f, %s%s\n", Name, P.x, P.y, P.z, p->GetHealth(),
               bRemoved ? "removed" : p->IsAlive(FALSE) ? "alive" : "dead", bOff ? ", switched off" : "");
        if (PlayerHits > 0)
            printf("dumkin: npc \"%s\" hit the player %d times\n", Name, PlayerHits);
    }
}
} // namespace

// The largest frame or second count of an automated run.
constexpr long long AUTORUN_MAX_COUNT = 10000000;

// Reads the count of a "/frames" or "/seconds" switch: digits only, above 0
// and at most AUTORUN_MAX_COUNT. False after printing what is wrong with it.
static bool autorun_ParseCount(const char* pSwitch, const char* pText, s32& Out)
{
    const char* pDigits = pText[0] == '-' ? pText + 1 : pText;
    bool bDigits = pDigits[0] != 0;
    for (const char* p = pDigits; *p; p++)
        bDigits = bDigits && *p >= '0' && *p <= '9';
    if (!bDigits)
    {
        fprintf(stderr, "dumkin: %s needs a whole number, not \"%s\"\n", pSwitch, pText);
        return false;
    }
    // Leading zeros aside, more than 8 digits is past the limit whatever they say.
    while (pDigits[0] == '0' && pDigits[1])
        pDigits++;
    const long long V = strlen(pDigits) > 8 ? AUTORUN_MAX_COUNT + 1 : strtoll(pDigits, nullptr, 10);
    if (pText[0] == '-' || V == 0)
    {
        fprintf(stderr, "dumkin: %s needs a number above 0, not \"%s\"\n", pSwitch, pText);
        return false;
    }
    if (V > AUTORUN_MAX_COUNT)
    {
        fprintf(stderr, "dumkin: %s allows at most %lld, not \"%s\"\n", pSwitch, AUTORUN_MAX_COUNT, pText);
        return false;
    }
    Out = (s32)V;
    return true;
}

// The switches that take a value, with what the value is.
static const struct
{
    const char* pName;
    const char* pValue;
} s_ValueSwitches[] = {
    {"/data", "a data folder"},        {"/capture", "a file name"},   {"/input", "an input sequence"},
    {"/level", "a level name"},        {"/frames", "a frame count"},  {"/seconds", "a number of seconds"},
    {"/camera", "a file name"},        {"/keys", "an input sequence"}, {"/shots", "frame numbers"},
    {"/cues", "a file name"},          {"/frontend", "a front-end state"},
};

// True when pText is one of this program's switches: a value left out
// before it ("/data /frames 5") must not swallow it.
static bool autorun_IsSwitch(const char* pText)
{
    for (const auto& S : s_ValueSwitches)
        if (q_stricmp(pText, S.pName) == 0)
            return true;
    return q_stricmp(pText, "/dev") == 0 || q_stricmp(pText, "/tester") == 0 || q_stricmp(pText, "/savetest") == 0 ||
           q_stricmp(pText, "/newgame") == 0 || q_stricmp(pText, "/wiring") == 0 || switches_IsPlatform(pText) ||
           switches_IsHelp(pText);
}

// "/shots F1,F2,...": program frames, each 0 to 1,000,000, at most 64.
static bool autorun_ParseShots(const char* pText, std::vector<s32>& Out)
{
    Out.clear();
    std::string Text = pText;
    size_t Pos = 0;
    while (Pos <= Text.size())
    {
        size_t End = Text.find(',', Pos);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Item = Text.substr(Pos, End - Pos);
        bool bDigits = !Item.empty() && Item.size() <= 7;
        for (char c : Item)
            bDigits = bDigits && c >= '0' && c <= '9';
        const long V = bDigits ? strtol(Item.c_str(), nullptr, 10) : -1;
        if (V < 0 || V > KEYPLAY_MAX_FRAME || Out.size() >= 64)
        {
            fprintf(stderr, "dumkin: /shots takes up to 64 frame numbers 0 to 1000000 separated by commas, not \"%s\"\n",
                    pText);
            return false;
        }
        Out.push_back(s32(V));
        Pos = End + 1;
    }
    return true;
}

// "/frontend STATE[,CHAPTER[,PENNIES]]": a state of the front end (1 to 32),
// a chapter (-1 to 13) to start in and the silver pennies in the player's
// purse (0 to 99999; as a chapter's end would leave them, for the vendor).
static bool autorun_ParseFrontEnd(const char* pText)
{
    int State = 0, Chapter = -1, Pennies = 0, Used = 0;
    const char* pComma = strchr(pText, ',');
    const int Values = pComma == nullptr ? 1 : strchr(pComma + 1, ',') == nullptr ? 2 : 3;
    const int n = Values == 3   ? sscanf(pText, "%3d,%3d,%6d%n", &State, &Chapter, &Pennies, &Used)
                  : Values == 2 ? sscanf(pText, "%3d,%3d%n", &State, &Chapter, &Used)
                                : sscanf(pText, "%3d%n", &State, &Used);
    if (n != Values || pText[Used] != 0 || State < 1 || State > 32 || Chapter < -1 || Chapter > 13 || Pennies < 0 ||
        Pennies > 99999)
    {
        fprintf(stderr,
                "dumkin: /frontend takes a state 1 to 32, an optional chapter -1 to 13 and pennies 0 to 99999 "
                "(20,3 or 11,1,500), not \"%s\"\n",
                pText);
        return false;
    }
    s_Run.bFrontEnd = true;
    s_Run.FrontState = State;
    s_Run.FrontChapter = Chapter;
    s_Run.FrontPennies = Pennies;
    return true;
}

// A path named on the command line, relative to the folder the program was
// started in: the start-up makes the data root the working folder, so a
// relative name would otherwise land in the data folder.
static void autorun_FromStartFolder(std::string& Path)
{
    if (Path.empty() || Path[0] == '/')
        return;
    std::error_code Ec;
    const std::filesystem::path Folder = std::filesystem::current_path(Ec);
    if (!Ec)
        Path = Folder.string() + "/" + Path;
}

bool autorun_ParseCommandLine(s32* pArgc, char** ppArgv, s32* pExitStatus)
{
    *pExitStatus = 2;
    const char* pEnv = getenv(SETTINGS_DATA_ROOT_VARIABLE);
    if (pEnv)
        s_Run.DataRoot = pEnv;

    const char* pCamera = nullptr;
    const char* pCues = nullptr;
    switches_given Given;
    s32 Out = 1;
    for (s32 i = 1; i < *pArgc; i++)
    {
        const char* pArg = ppArgv[i];
        if (switches_IsHelp(pArg))
        {
            switches_PrintUsage();
            *pExitStatus = 0;
            return false;
        }
        // Each switch once, and none beside one it contradicts: a second
        // value would otherwise replace the first without a word.
        if (autorun_IsSwitch(pArg))
        {
            s32 Values = switches_PlatformValues(pArg);
            for (const auto& S : s_ValueSwitches)
                if (q_stricmp(pArg, S.pName) == 0)
                    Values = 1;
            s32 Present = 0;
            while (Present < Values && i + 1 + Present < *pArgc && !autorun_IsSwitch(ppArgv[i + 1 + Present]))
                Present++;
            if (!Given.Take(pArg, ppArgv + i + 1, Present))
                return false;
        }
        const char* pValue = nullptr;
        for (const auto& S : s_ValueSwitches)
        {
            if (q_stricmp(pArg, S.pName) != 0)
                continue;
            if (i + 1 >= *pArgc || autorun_IsSwitch(ppArgv[i + 1]))
            {
                fprintf(stderr, "dumkin: %s needs a value (%s)\n", S.pName, S.pValue);
                return false;
            }
            pValue = ppArgv[++i];
        }
        if (q_stricmp(pArg, "/dev") == 0)
            s_Run.bDeveloper = true;
        else if (q_stricmp(pArg, "/tester") == 0)
            s_Run.bTester = true;
        else if (q_stricmp(pArg, "/savetest") == 0)
            s_Run.bSaveTest = true;
        else if (q_stricmp(pArg, "/newgame") == 0)
            s_Run.bNewGame = true;
        else if (q_stricmp(pArg, "/wiring") == 0)
            s_Run.bWiringCheck = true;
        else if (q_stricmp(pArg, "/data") == 0)
            s_Run.DataRoot = pValue;
        else if (q_stricmp(pArg, "/capture") == 0)
            s_Run.CapturePath = pValue;
        else if (q_stricmp(pArg, "/camera") == 0)
            pCamera = pValue;
        else if (q_stricmp(pArg, "/input") == 0)
        {
            std::string Error;
            if (!wembleplayback_Parse(pValue, s_Run.Input, Error))
            {
                fprintf(stderr, "dumkin: /input: %s\n", Error.c_str());
                return false;
            }
        }
        else if (q_stricmp(pArg, "/level") == 0)
        {
            // A level is a folder of the data's "Levels": one plain name.
            if (!q_IsSafeName(pValue) || strlen(pValue) >= sizeof(s_Run.Level))
            {
                fprintf(stderr, "dumkin: /level takes the name of a level's folder (Hamlet), not \"%s\"\n", pValue);
                return false;
            }
            main_CopyText(s_Run.Level, pValue, sizeof(s_Run.Level));
        }
        else if (q_stricmp(pArg, "/keys") == 0)
        {
            std::string Error;
            if (!keyplay_Parse(pValue, s_Run.Keys, Error))
            {
                fprintf(stderr, "dumkin: /keys: %s\n", Error.c_str());
                return false;
            }
            s_Run.bKeys = true;
        }
        else if (q_stricmp(pArg, "/shots") == 0)
        {
            if (!autorun_ParseShots(pValue, s_Run.Shots))
                return false;
        }
        else if (q_stricmp(pArg, "/cues") == 0)
            pCues = pValue;
        else if (q_stricmp(pArg, "/frontend") == 0)
        {
            if (!autorun_ParseFrontEnd(pValue))
                return false;
        }
        else if (q_stricmp(pArg, "/frames") == 0)
        {
            if (!autorun_ParseCount("/frames", pValue, s_Run.FrameLimit))
                return false;
        }
        else if (q_stricmp(pArg, "/seconds") == 0)
        {
            s32 Seconds = 0;
            if (!autorun_ParseCount("/seconds", pValue, Seconds))
                return false;
            s_Run.SecondsLimit = (f32)Seconds;
        }
        else
        {
            // The platform layer's switches pass on with their values; anything
            // else is a typing error, not something to start the game over.
            const s32 Taken = switches_CheckPlatform(*pArgc, ppArgv, i, autorun_IsSwitch);
            if (Taken < 0)
                return false;
            if (Taken == 0)
            {
                fprintf(stderr, "dumkin: unknown switch \"%s\" (dumkin --help lists the switches)\n", pArg);
                return false;
            }
            for (s32 k = 0; k < Taken; k++)
                ppArgv[Out++] = ppArgv[i + k];
            i += Taken - 1;
        }
    }
    *pArgc = Out;
    ppArgv[Out] = nullptr;
    if (s_Run.bSaveTest && !autorun_IsActive())
        s_Run.FrameLimit = 60;
    if (!s_Run.Shots.empty() && s_Run.CapturePath.empty())
    {
        fprintf(stderr, "dumkin: /shots needs /capture PREFIX (the frames are written as PREFIX<frame>.tga)\n");
        return false;
    }
    // Shots are taken on the way: a run that takes them must end by itself.
    if (!s_Run.Shots.empty() && !s_Run.bKeys && !autorun_IsActive())
    {
        fprintf(stderr, "dumkin: /shots goes with /keys SEQUENCE or /frames N (a run that ends by itself)\n");
        return false;
    }
    if (!s_Run.CapturePath.empty() && s_Run.FrameLimit <= 0 && s_Run.Shots.empty())
    {
        fprintf(stderr, "dumkin: /capture needs /frames N (it writes the run's last frame) or /shots\n");
        return false;
    }
    if (pCamera && s_Run.FrameLimit <= 0)
    {
        fprintf(stderr, "dumkin: /camera needs /frames N (it writes a line for each level frame of the run)\n");
        return false;
    }
    if (s_Run.bNewGame && !s_Run.Level[0])
    {
        fprintf(stderr, "dumkin: /newgame goes with /level (the level that starts as a new game)\n");
        return false;
    }
    if (s_Run.bFrontEnd && s_Run.Level[0])
    {
        fprintf(stderr, "dumkin: /frontend and /level do not go together (/level starts the level at once)\n");
        return false;
    }
    // The files are made only once the whole command line is good.
    if (pCamera && !camreport_Open(pCamera))
    {
        fprintf(stderr, "dumkin: /camera: cannot write \"%s\"\n", pCamera);
        return false;
    }
    if (pCues && !(s_Run.pCues = fopen(pCues, "w")))
    {
        fprintf(stderr, "dumkin: /cues: cannot write \"%s\"\n", pCues);
        return false;
    }
    autorun_FromStartFolder(s_Run.CapturePath);
    return true;
}

const char* autorun_GetDataRoot()
{
    return s_Run.DataRoot.c_str();
}

const char* autorun_GetLevel()
{
    return s_Run.Level;
}

bool autorun_IsActive()
{
    return s_Run.FrameLimit > 0 || s_Run.SecondsLimit > 0.0f;
}

bool autorun_OnLevelEndedItself()
{
    // A closed window ends the program anyway, and is no level's doing.
    if (!autorun_IsActive() || s_Run.bKeys || s_Run.bFrontEnd || eng_IsWindowClosed())
        return false;
    printf("dumkin: the level ended by itself after %d frames; the automated run ends\n", s_Run.RunFrames);
    fflush(stdout);
    autorun_GetHost().RequestQuit();
    return true;
}

bool autorun_IsDeveloper()
{
    return s_Run.bDeveloper;
}

bool autorun_IsTester()
{
    return s_Run.bTester;
}

bool autorun_IsRecorded()
{
    return s_Run.FrameLimit > 0 || s_Run.bKeys;
}

static bool autorun_IsTestRun()
{
    static const bool s_bTest = [] {
        const char* pValue = getenv("DUMKIN_TEST_RUN");
        return pValue && q_strcmp(pValue, "1") == 0;
    }();
    return s_bTest;
}

bool autorun_IsUnpaced()
{
    return autorun_IsTestRun() && autorun_IsRecorded();
}

bool autorun_FrameIsRead()
{
    if (!autorun_IsUnpaced())
        return true;
    // "/capture" reads the last frame of "/frames N"; a frame or two of
    // margin costs nothing.
    if (!s_Run.CapturePath.empty() && s_Run.FrameLimit > 0 && s_Run.RunFrames + 3 >= s_Run.FrameLimit)
        return true;
    // "/shots" counts program frames from the front end's first; the frame
    // drawn now is flipped as the current frame number.
    const u64 Now = eng_GetFrameNumber();
    if (s_Run.Shots.empty() || Now < s_Run.Frame0)
        return false;
    const s32 Program = s32(Now - s_Run.Frame0);
    return std::find(s_Run.Shots.begin(), s_Run.Shots.end(), Program) != s_Run.Shots.end();
}

// The recorded run's clock: a thirtieth of a second for each drawn frame.
static f64 autorun_FrameClock()
{
    return f64(eng_GetFrameNumber()) / 30.0;
}

// The same clock in the engine's ticks, for the stopwatches that time presses.
static qtick autorun_FrameTicks()
{
    return qtick(eng_GetFrameNumber()) * q_GetTicksPerSecond() / 30;
}

namespace
{
// Subtitles time their segments by the drawn frames on a recorded run.
class autorun_subtitle_env : public subtitle_env
{
public:
    f64 GetWallTime() override { return autorun_FrameClock(); }
};
autorun_subtitle_env s_RecordedSubtitles;

// The disk recording of a recorded run's stepped sound output.
FILE* s_pSoundFile = nullptr;
bool s_bSoundFileFailed = false;

void autorun_WriteSound(const s16* pFrames, s32 Count)
{
    if (!s_pSoundFile || s_bSoundFileFailed)
        return;
    if (fwrite(pFrames, sizeof(s16) * 2, size_t(Count), s_pSoundFile) != size_t(Count))
    {
        s_bSoundFileFailed = true;
        fprintf(stderr, "dumkin: the sound recording could not be written\n");
        fflush(stderr);
    }
}
} // namespace

void autorun_StartRecordedClocks()
{
    if (!autorun_IsRecorded())
        return;
    const char* pDriver = getenv("SDL_AUDIODRIVER");
    if (pDriver && q_stricmp(pDriver, "disk") == 0)
    {
        // The name SDL's own disk driver would write, its default when none is given.
        const char* pFile = getenv("SDL_DISKAUDIOFILE");
        pFile = pFile && pFile[0] ? pFile : "sdlaudio.raw";
        s_pSoundFile = fopen(pFile, "wb");
        if (!s_pSoundFile)
        {
            s_bSoundFileFailed = true;
            fprintf(stderr, "dumkin: the sound recording \"%s\" could not be opened\n", pFile);
            fflush(stderr);
        }
    }
    g_AudioMgr.SetSteppedOutput(1, autorun_WriteSound);
    q_SetPressClock(autorun_FrameTicks);
    LoadScreen::SetClock(autorun_FrameClock);
    dlg_message::SetClock(autorun_FrameClock);
    screens_SetClock(autorun_FrameClock);
    light_SetFlickerClock(autorun_FrameClock);
    level_GetReportHooks().SetClock(autorun_FrameClock);
    guid_SetCounted(true);
    g_SubtitleMgr.SetEnv(&s_RecordedSubtitles);
}

bool autorun_IsDirectLevel()
{
    return s_Run.Level[0] != 0 || (autorun_IsActive() && !s_Run.bKeys && !s_Run.bFrontEnd);
}

// Each cinema's begin, shots, skip and end, with the level frame.
static void autorun_OnCinema(cinema* pCinema, const char* pEvent, s32 Shot)
{
    char Name[64];
    autorun_PrintableName(pCinema, Name, sizeof(Name));
    if (q_strcmp(pEvent, "shot") == 0)
        printf("dumkin: cinema \"%s\" shot %d at level frame %d\n", Name, Shot, s_Run.RunFrames);
    else
        printf("dumkin: cinema \"%s\" %s at level frame %d\n", Name, pEvent, s_Run.RunFrames);
    fflush(stdout);
}

// Each conversation's begin (with its participants), lines (with the
// speaker and the dialogue) and end, with the level frame.
static void autorun_OnConversation(const ConversationMgr& M, const char* pEvent, s32 Line)
{
    const conversation* C = M.GetCurrent();
    if (!C)
        return;
    const q_printable Name(C->Name.Get());
    char Speaker[64];
    if (q_strcmp(pEvent, "begin") == 0)
    {
        std::string Who;
        for (guid P : M.m_Participants)
        {
            autorun_PrintableName(g_ObjMgr.LockObject(P), Speaker, sizeof(Speaker));
            Who += Who.empty() ? "" : ", ";
            Who += Speaker[0] ? Speaker : "(missing)";
        }
        printf("dumkin: conversation \"%s\" begins at level frame %d, participants: %s\n", Name.Get(), s_Run.RunFrames,
               Who.c_str());
    }
    else if (q_strcmp(pEvent, "line") == 0 && Line >= 0 && Line < static_cast<s32>(C->Lines.size()))
    {
        const conversation_line& L = C->Lines[static_cast<size_t>(Line)];
        autorun_PrintableName(g_ObjMgr.LockObject(L.Speaker), Speaker, sizeof(Speaker));
        printf("dumkin: conversation \"%s\" line %d \"%s\" by %s (voice %s) at level frame %d\n", Name.Get(), Line,
               q_printable(L.DialogName.Get()).Get(), Speaker[0] ? Speaker : "(missing)",
               M.m_Voice ? "playing" : "none", s_Run.RunFrames);
    }
    else
        printf("dumkin: conversation \"%s\" %s at level frame %d\n", Name.Get(), pEvent, s_Run.RunFrames);
    fflush(stdout);
}

void autorun_ApplyStart()
{
    cinema_SetReporter(autorun_OnCinema);
    conversation_SetReporter(autorun_OnConversation);
    if (autorun_IsDirectLevel())
    {
        g_FrontEndMgr.StartLevel(s_Run.Level);
        // As New would: the level scripts see a demo game just begun.
        if (s_Run.bNewGame)
        {
            g_GameState.m_bNewGame = TRUE;
            autorun_GetHost().MarkDemoGame();
        }
        return;
    }
    if (!s_Run.bFrontEnd)
        return;
    g_FrontEndMgr.SetCurrentChapter(s_Run.FrontChapter);
    g_FrontEndMgr.SetState(s_Run.FrontState);
    if (s_Run.FrontPennies > 0)
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_COIN, f32(s_Run.FrontPennies));
    printf("dumkin: front end starts in state %d, chapter %d, %d pennies\n", s_Run.FrontState, s_Run.FrontChapter,
           s_Run.FrontPennies);
    fflush(stdout);
}

static s32 autorun_ProgramFrame()
{
    if (!s_Run.bFrontStarted)
        return -1;
    const u64 Now = eng_GetFrameNumber();
    return Now >= s_Run.Frame0 ? s32(Now - s_Run.Frame0) : 0;
}

// Every sound asked for: its cue line, and whether a loaded package holds it
// (a name none holds plays nothing, so the recorded runs report it).
static void autorun_OnCue(const char* pName, s32 b3D)
{
    const bool bFound = g_AudioMgr.FindIdentifier(pName, nullptr, nullptr, nullptr) != nullptr;
    if (s_Run.RunIndex == 0)
    {
        std::vector<std::string>& Missing = s_Run.bLoadingLevel ? s_Run.SoundsMissingAtLoad : s_Run.SoundsMissing;
        if (!s_Run.bLoadingLevel)
            s_Run.SoundsAsked++;
        if (!bFound && std::find(Missing.begin(), Missing.end(), pName) == Missing.end())
            Missing.push_back(pName);
    }
    if (!s_Run.pCues)
        return;
    fprintf(s_Run.pCues, "%d %s %s%s\n", autorun_ProgramFrame(), b3D ? "Play3D" : "Play", pName,
            bFound ? "" : " (not found)");
    fflush(s_Run.pCues);
}

// The sounds the first level run asked for, then each name no package held
// (those asked for while the level loaded apart).
static void autorun_PrintSoundRequests()
{
    for (const std::string& Name : s_Run.SoundsMissingAtLoad)
        printf("dumkin: sound \"%s\" asked for while the level loaded, before its sets\n", q_printable(Name.c_str()).Get());
    for (const std::string& Name : s_Run.SoundsMissing)
        printf("dumkin: MISSING sound \"%s\"\n", q_printable(Name.c_str()).Get());
    printf("dumkin: sounds asked for: %d, not found: %d\n", s_Run.SoundsAsked, s32(s_Run.SoundsMissing.size()));
}

// Every effect an object was given in the first level run, and whether
// its definition was found (a name none holds shows nothing).
static void autorun_OnEffect(const char* pName, bool bFound)
{
    if (s_Run.RunIndex != 0)
        return;
    s_Run.EffectsAsked++;
    if (!bFound && std::find(s_Run.EffectsMissing.begin(), s_Run.EffectsMissing.end(), pName) == s_Run.EffectsMissing.end())
        s_Run.EffectsMissing.push_back(pName);
}

static void autorun_PrintEffectRequests()
{
    for (const std::string& Name : s_Run.EffectsMissing)
        printf("dumkin: MISSING effect \"%s\"\n", q_printable(Name.c_str()).Get());
    printf("dumkin: effects asked for: %d, not found: %d\n", s_Run.EffectsAsked, s32(s_Run.EffectsMissing.size()));
}

static void autorun_OnStateChange(s32 From, s32 To)
{
    s_Run.FrontWaitFrom = std::max(0, autorun_ProgramFrame());
    if (!s_Run.bKeys && !s_Run.bFrontEnd)
        return;
    printf("dumkin: front end state %d -> %d at frame %d\n", From, To, autorun_ProgramFrame());
    fflush(stdout);
}

// Every drawn frame from program frame 0: the frames asked for with
// "/shots", the pause as it changes, and the end of a recorded run that
// did not end by itself.
// The pause page on top (by its title key) and the quest-item pop-up, as
// they change.
static void autorun_ReportScreens(s32 Program)
{
    const ui_dialog* pTop = g_PauseMgr.IsPaused() && g_UiMgr && g_UiUser ? g_UiMgr->GetTopDialog(g_UiUser) : nullptr;
    if (pTop != s_Run.pPage)
    {
        s_Run.pPage = pTop;
        const ui_dialog_template* pTemplate = pTop ? pTop->GetDialogTemplate() : nullptr;
        if (pTemplate && pTemplate->pTitleId)
        {
            printf("dumkin: pause page %s at frame %d\n", pTemplate->pTitleId, Program);
            fflush(stdout);
        }
    }
    const quest_item_popup* pPopUp = wemble_GetQuestItemPopup();
    const bool bPopUp = pPopUp && pPopUp->IsActive();
    if (bPopUp != s_Run.bPopUp)
    {
        s_Run.bPopUp = bPopUp;
        if (bPopUp)
            printf("dumkin: quest-item pop-up opens at frame %d with %d items\n", Program, pPopUp->GetEntryCount());
        else
            printf("dumkin: quest-item pop-up closes at frame %d\n", Program);
        fflush(stdout);
    }
}

// Ends the level of a run that is over. An open pause page is closed first:
// the level ends with its fade to black, which runs on the logic clock the
// pause holds, so a paused level would never end.
static void autorun_EndLevel()
{
    if (g_PauseMgr.IsPaused())
    {
        printf("dumkin: the run ends in the pause: the pause is closed\n");
        fflush(stdout);
        g_PauseMgr.SetPaused(FALSE, 0);
    }
    autorun_GetHost().RequestEndLevel();
}

static void autorun_OnFlip(u64 Frame)
{
    if (Frame < s_Run.Frame0)
        return;
    const s32 Program = s32(Frame - s_Run.Frame0);
    const qtick Now = q_GetTime();
    if (!autorun_GetHost().IsInLevel())
    {
        if (s_Run.LastFrontFlip != 0)
        {
            s_Run.FrontFrames++;
            s_Run.FrontSeconds += f64(q_TicksToSec(Now - s_Run.LastFrontFlip));
        }
        s_Run.LastFrontFlip = Now;
    }
    else
        s_Run.LastFrontFlip = 0;
    if (std::find(s_Run.Shots.begin(), s_Run.Shots.end(), Program) != s_Run.Shots.end())
    {
        const std::string Path = s_Run.CapturePath + std::to_string(Program) + ".tga";
        const bool bWritten = autorun_GetHost().WriteBackBufferTGA(Path.c_str());
        (bWritten ? s_Run.ShotsWritten : s_Run.ShotsFailed)++;
        printf("dumkin: program frame %d %s %s (front end state %d)\n", Program,
               bWritten ? "captured to" : "NOT captured to", Path.c_str(), g_FrontEndMgr.GetState());
        fflush(stdout);
    }
    if (s_Run.bPaused != (g_PauseMgr.IsPaused() != FALSE))
    {
        s_Run.bPaused = g_PauseMgr.IsPaused() != FALSE;
        printf("dumkin: %s at frame %d, %d ladybugs\n", s_Run.bPaused ? "paused" : "resumed", Program,
               ladybug_sprite_list::GetCount());
        fflush(stdout);
    }
    autorun_ReportScreens(Program);
    // A save the store refused (its notice is up): nothing is restored.
    if (g_LoadSaveMgr.GetLoadFailures() != s_Run.LoadFailures)
    {
        s_Run.LoadFailures = g_LoadSaveMgr.GetLoadFailures();
        printf("dumkin: program frame %d: the save could not be loaded (the notice is shown); not restored\n",
               Program);
        fflush(stdout);
    }
    // A recorded run ends a while after its last step, unless a level run
    // with a frame limit ends it.
    const s32 Last = keyplay_GetLastFrame();
    s32 LastShot = -1;
    for (s32 Shot : s_Run.Shots)
        LastShot = std::max(LastShot, Shot);
    // A run of level frames or seconds that the front end holds, with no
    // recorded input to lead it on (the main menu after the credits, a
    // summary waiting for Done), ends 600 frames after the front end last
    // changed; a movie or page turn ends by itself and is waited for.
    const s32 FrontState = g_FrontEndMgr.GetState();
    if (autorun_GetHost().IsInLevel() || FrontState == FE_STATE_MOVIE || FrontState == FE_STATE_PAGE_TURN)
        s_Run.FrontWaitFrom = Program;
    if (!s_Run.bKeys && autorun_IsActive() && !s_Run.bRanOut && Program > std::max(s_Run.FrontWaitFrom, LastShot) + 600)
    {
        s_Run.bRanOut = true;
        fprintf(stderr,
                "dumkin: the automated run waited 600 frames in the front end (state %d) with no level frame to run "
                "(frame %d): it ends\n",
                FrontState, Program);
        fflush(stderr);
        g_FrontEndMgr.SetFinished(TRUE);
        autorun_GetHost().RequestQuit();
    }
    if (s_Run.bKeys && !s_Run.bRanOut && Program > std::max(Last, LastShot) + 600 &&
        (!autorun_GetHost().IsInLevel() || !autorun_IsActive()))
    {
        s_Run.bRanOut = true;
        fprintf(stderr, "dumkin: the recorded run did not end by itself 600 frames after its last step (frame %d)\n",
                Program);
        fflush(stderr);
        g_FrontEndMgr.SetFinished(TRUE);
        if (autorun_GetHost().IsInLevel())
            autorun_EndLevel();
        autorun_GetHost().RequestQuit();
    }
}

// A recorded run never starts a browser: the closing screen's links are
// reported instead.
static bool autorun_OnOpenLink(const char* pAddress)
{
    printf("dumkin: frame %d: web page \"%s\" asked for\n", autorun_ProgramFrame(), pAddress);
    fflush(stdout);
    return true;
}

void autorun_OnFrontEndStart()
{
    if (s_Run.bFrontStarted)
        return;
    s_Run.bFrontStarted = true;
    s_Run.Frame0 = eng_GetFrameNumber();
    if (s_Run.bKeys)
    {
        keyplay_Start(s_Run.Keys, s_Run.Frame0);
        outro_SetOpener(autorun_OnOpenLink);
    }
    audio_SetPlayObserver(autorun_OnCue);
    fx_object_SetResourceObserver(autorun_OnEffect);
    frontend_SetStateObserver(autorun_OnStateChange);
    // A front-end run reports its pauses and pause pages from the flips, also
    // one a person (or a desktop test) drives.
    if (s_Run.bKeys || !s_Run.Shots.empty() || s_Run.bFrontEnd)
        eng_SetFlipObserver(autorun_OnFlip);
}

void autorun_MarkProcessStart()
{
    s_Run.ProcessTimer.Reset();
    s_Run.ProcessTimer.Start();
}

void autorun_OnAppInitDone()
{
    s_Run.AppInitMs = s_Run.ProcessTimer.ReadMs();
    // An automated run reports the animations its characters asked for.
    animreq_SetRecording(autorun_IsActive());
    printf("dumkin: start-up (AppInit) done %.1f ms after start\n", s_Run.AppInitMs);
    // The display settings the start-up read ("DisplaySettings.bin", "/size").
    printf("dumkin: display gamma %.2f\n", double(eng_GetGamma()));
    s32 Width = 0, Height = 0;
    eng_GetRes(&Width, &Height);
    printf("dumkin: back buffer %d x %d\n", Width, Height);
    fflush(stdout);
}

void autorun_OnLegalScreenShown()
{
    printf("dumkin: legal screen shows\n");
    fflush(stdout);
}

void autorun_OnLegalScreen(f32 Seconds, bool bQuit)
{
    printf("dumkin: legal screen shown for %.1f s%s\n", Seconds, bQuit ? ", quit asked" : "");
    fflush(stdout);
}

void autorun_OnKnownDrawStates(const eng_known_states& States, f32 Ms)
{
    if (!autorun_IsActive())
        return;
    if (!States.bList)
        printf("dumkin: draw states drawn at the start: no list%s%s\n", States.Why[0] ? ": " : "", States.Why);
    else
        printf("dumkin: draw states drawn at the start: %d drawn, %d passed over, %d left in %.1f ms\n", States.Drawn,
               States.PassedOver, States.Left, double(Ms));
    fflush(stdout);
}

void autorun_OnLogoMovie(const char* pName, bool bPlayed)
{
    printf("dumkin: logo movie \"%s\" %s\n", pName, bPlayed ? "played" : "missing: text card shown");
    fflush(stdout);
}

void autorun_OnLevelMovie(const char* pName, bool bPlayed)
{
    if (!autorun_IsActive())
        return;
    // The program frame the movie ended on, when frames are counted (a /shots run).
    printf("dumkin: frame %d: level movie \"%s\" %s, program frame %d\n", s_Run.RunFrames, pName,
           bPlayed ? "played" : "missing", autorun_ProgramFrame());
    fflush(stdout);
}

void autorun_OnLoadLevelBegin()
{
    s_Run.bLoadingLevel = true;
    s_Run.HiddenFrames.clear();
    s_Run.HiddenFrameCount = 0;
    autorun_BeginLevelEvents();
    s_Run.LoadTimer.Reset();
    s_Run.LoadTimer.Start();
    // From the load on: the load's own logic step starts the emitters in reach.
    if (autorun_IsActive())
    {
        autorun_ResetPlacedAudio();
        level_GetReportHooks().Reset();
    }
}

void autorun_OnHiddenFrame(s32 ProgramsBuilt, u32 DrawsGiven)
{
    s_Run.HiddenFrameCount++;
    s_Run.HiddenFrames += " " + std::to_string(ProgramsBuilt) + "/" + std::to_string(DrawsGiven);
}

// Processor time the calling (main) thread has used, in milliseconds: unlike
// the frame times it leaves out the time the thread waited or slept.
static f64 autorun_ThreadCpuMs()
{
    timespec Used;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Used) != 0)
        return 0.0;
    return static_cast<f64>(Used.tv_sec) * 1000.0 + static_cast<f64>(Used.tv_nsec) / 1e6;
}

void autorun_OnLoadLevelEnd(s32 Result)
{
    s_Run.bLoadingLevel = false;
    f32 Ms = s_Run.LoadTimer.ReadMs();
    g_FrontEndMgr.GetChapterLevelName(s_Run.LoadedLevel, sizeof(s_Run.LoadedLevel));
    if (s_Run.LoadCount < 4)
    {
        s_Run.LoadMs[s_Run.LoadCount] = Ms;
        q_strncpy(s_Run.LoadName[s_Run.LoadCount], s_Run.LoadedLevel, GAME_LEVEL_NAME_SIZE - 1);
    }
    s_Run.LoadCount++;
    printf("dumkin: level \"%s\" %s in %.1f ms\n", s_Run.LoadedLevel, Result ? "loaded" : "failed to open", Ms);
    if (Result)
        printf("dumkin: level load hidden frames: %d (programs built / draws given the driver:%s)\n",
               s_Run.HiddenFrameCount, s_Run.HiddenFrames.c_str());
    autorun_PrintLoadCard();
    // The level class the level's name chose, and the run-wide light limit on characters.
    if (Result && autorun_GetHost().GetLevel())
        printf("dumkin: level script \"%s\", characters lit by at most %d lights\n", autorun_GetHost().GetLevel()->GetName(),
               npc_ri::s_GatherLimit);
    fflush(stdout);
    s_Run.bSaveLoading = Result && s_Run.bKeys && g_FrontEndMgr.IsLoadingSave();
    // The program's own wiring, as the level runs with it: every member of
    // every hook table the libraries name is installed, or is the library's
    // own answer.
    if (Result && s_Run.bWiringCheck && s_Run.WiringProblems < 0)
    {
        s32 nTables = 0, nMembers = 0;
        const std::vector<std::string> Problems = autorun_GetHost().CheckWiring(&nTables, &nMembers);
        for (const std::string& P : Problems)
            printf("dumkin: wiring check: %s\n", P.c_str());
        printf("dumkin: wiring check: %d hook tables of %d members, %d problems\n", nTables, nMembers,
               static_cast<s32>(Problems.size()));
        fflush(stdout);
        s_Run.WiringProblems = static_cast<s32>(Problems.size());
    }
    // The recorded controls drive the first run of the level from its first frame.
    if (Result && s_Run.LoadCount == 1 && !s_Run.Input.empty())
        wembleplayback_Start(s_Run.Input);
    if (!Result && autorun_IsActive() && !s_Run.bLevelFailed)
    {
        // The front end would not start the level again: an automated run
        // has nothing left to do.
        s_Run.bLevelFailed = true;
        const char* pWhy = LevelLoader_GetFailure();
        if (s_Run.LoadedLevel[0])
            fprintf(stderr, "dumkin: the level \"%s\" could not be loaded%s%s; the automated run ends\n",
                    s_Run.LoadedLevel, pWhy[0] ? ": " : "", pWhy);
        else
            fprintf(stderr, "dumkin: no level to load (none given with /level and \"LevelList.txt\" names none); "
                            "the automated run ends\n");
        fflush(stderr);
        autorun_GetHost().RequestQuit();
    }
    s_Run.RunFrames = 0;
    autorun_ResetEvents();
    autorun_ResetMusic();
    s_Run.bWaitingForLoad = false;
    s_Run.RunTimer.Reset();
    s_Run.RunTimer.Start();
    s_Run.CpuMsAtLastFrame = autorun_ThreadCpuMs(); // the first frame counts from the end of the load too
    s_Run.DrawsAtLastFrame = gldev_GetDrawCount(g_EngState.pd3dDevice);
    if (Result && s_Run.ProgramsAtLoad < 0)
        s_Run.ProgramsAtLoad = gldev_GetProgramCount(g_EngState.pd3dDevice);
}

void autorun_OnFrameStats(f32 FrameMs)
{
    const f64 CpuMs = autorun_ThreadCpuMs(), FrameCpuMs = CpuMs - s_Run.CpuMsAtLastFrame;
    s_Run.CpuMsAtLastFrame = CpuMs;
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    const u32 Draws = gldev_GetDrawCount(pDev), FrameDraws = Draws - s_Run.DrawsAtLastFrame;
    s_Run.DrawsAtLastFrame = Draws;
    // The frames a run asked for: none after its limit (the fade out, the
    // save test's wait for its thumbnail) and none between runs.
    if (!autorun_GetHost().IsInLevel() || s_Run.bWaitingForLoad || (s_Run.FrameLimit > 0 && s_Run.RunFrames >= s_Run.FrameLimit))
        return;
    // The first frame of a run counts from the end of the level load.
    if (s_Run.RunFrames == 0)
        FrameMs = s_Run.RunTimer.ReadMs();
    s_Run.FrameMsSum += FrameMs;
    s_Run.FrameCpuMsSum += FrameCpuMs;
    s_Run.FrameMsCount++;
    s_Run.FrameMsList.push_back(FrameMs);
    s_Run.FrameCpuMsList.push_back(static_cast<f32>(FrameCpuMs));
    s_Run.DrawsSum += FrameDraws;
    if (FrameDraws > s_Run.DrawsMax)
    {
        s_Run.DrawsMax = FrameDraws;
        s_Run.DrawsMaxFrame = s_Run.FrameMsCount;
    }
    if (s_Run.RunIndex == 0 && s_Run.FrameMsCount <= AUTORUN_OPENING_FRAMES)
    {
        s_Run.OpeningMsSum += FrameMs;
        s_Run.OpeningMsMax = std::max(s_Run.OpeningMsMax, FrameMs);
    }
    if (s_Run.RunIndex == 0 && s_Run.ProgramsAtLoad >= 0)
    {
        const s32 Built = gldev_GetProgramCount(pDev) - s_Run.ProgramsAtLoad;
        if (Built > s_Run.ProgramsInFrames && s_Run.ProgramsInFrames == 0)
            s_Run.FirstProgramFrame = s_Run.FrameMsCount;
        s_Run.ProgramsInFrames = std::max(s_Run.ProgramsInFrames, Built);
        if (s_Run.FrameMsCount == 1)
            s_Run.ProgramsInFirstFrame = Built;
    }
    if (FrameMs < s_Run.FrameMsMin)
        s_Run.FrameMsMin = FrameMs;
    if (FrameMs > s_Run.FrameMsMax)
        s_Run.FrameMsMax = FrameMs;
    s_Run.Histogram[main_FrameBucket(FrameMs)]++;
}

const char* autorun_GetFrameCapture()
{
    if (s_Run.CapturePath.empty() || !s_Run.Shots.empty() || s_Run.bCaptured || s_Run.FrameLimit <= 0 || !autorun_GetHost().IsInLevel() ||
        s_Run.bWaitingForLoad || s_Run.RunFrames + 1 != s_Run.FrameLimit)
        return nullptr;
    s_Run.bCaptured = true;
    return s_Run.CapturePath.c_str();
}

void autorun_OnFrameCaptured(const char* pPath, bool bWritten)
{
    s_Run.bCaptureWritten = bWritten;
    printf("dumkin: frame %d %s %s\n", s_Run.RunFrames + 1, bWritten ? "captured to" : "NOT captured to", pPath);
    char Widgets[160];
    hud_DescribeWidgets(g_Hud.GetDrawnWidgets(), Widgets, sizeof(Widgets));
    printf("dumkin: HUD over the captured frame: chapter %d, widgets %s\n", g_FrontEndMgr.GetCurrentChapter(), Widgets);
    // The player's glow and lights in the same frame.
    const render_glow_stats& Glow = render_GetGlowStats();
    const wemble_light_hooks& Lights = wemblelight_GetHooks();
    wemble_light Sword;
    const bool bSwordLight = g_pWemble && Lights.Get && Lights.Get(g_pWemble->m_GlinderStaticLightGuid, &Sword) && Sword.bOn;
    printf("dumkin: glow over the captured frame: sword glow %d sprites, target markers %d, sword light %s\n",
           Glow.SwordSprites, Glow.TargetMarkers, bSwordLight ? "on" : "off");
    fflush(stdout);
}

void autorun_OnScreenCaptured(const char* pName, bool bWritten)
{
    // While a save waits, the one capture is its thumbnail; a thumbnail that
    // could not be written ends the wait as missing.
    if (s_Run.SaveStep == 1 && pName && pName[0])
    {
        s_Run.bThumbnailWritten = bWritten;
        s_Run.bThumbnailTried = true;
    }
}

// The first run's end report, once, while its level is loaded.
static void autorun_PrintRunEnd()
{
    if (s_Run.bEndPrinted)
        return;
    s_Run.bEndPrinted = true;
    if (s_Run.RunIndex == 0 && g_pWemble)
    {
        const vector3& P = g_pWemble->GetPosition();
        printf("dumkin: player at %.1f %.1f %.1f in %s after %d frames\n", P.x, P.y, P.z,
               wemble::GetStateName(g_pWemble->m_CurrentState), s_Run.RunFrames);
        autorun_PrintCombatEnd();
        autorun_PrintAnimRequests();
        autorun_PrintSoundRequests();
        autorun_PrintEffectRequests();
        printf("dumkin: sound output position (frames of %d Hz) at level frames 1 to %d:", (s32)MIX_OUTPUT_RATE,
               (s32)s_Combat.AudioAt.size());
        for (s64 At : s_Combat.AudioAt)
            printf(" %lld", (long long)At);
        printf("\n");
        camreport_PrintSummary();
        autorunworld_PrintEnd();
        autorunlock_PrintEnd();
        autorun_PrintEventsEnd();
        fflush(stdout);
    }
}

static void autorun_EndRun(bool bQuit)
{
    if (s_Run.RunIndex == 0)
        autorun_PrintRunEnd();
    else if (s_Run.bRestored && g_pWemble)
    {
        // The end of the save test's run in the reloaded level: where the
        // restored state left the player.
        const vector3& P = g_pWemble->GetPosition();
        printf("dumkin: reloaded run: player at %.1f %.1f %.1f after %d frames\n", P.x, P.y, P.z, s_Run.RunFrames);
        fflush(stdout);
    }
    wembleplayback_Stop();
    s_Run.bWaitingForLoad = true;
    autorun_EndLevel();
    if (bQuit)
        autorun_GetHost().RequestQuit();
}

void autorun_OnLevelFrame()
{
    if (s_Run.FirstLevelFrameMs < 0.0f)
    {
        s_Run.FirstLevelFrameMs = s_Run.ProcessTimer.ReadMs();
        printf("dumkin: first level frame %.1f ms after start\n", s_Run.FirstLevelFrameMs);
        fflush(stdout);
    }
    s_Run.RunFrames++;
    // A recorded key run that loaded a save (Continue, the load screen):
    // where the restored state put the player.
    if (s_Run.bSaveLoading && !g_GameState.IsRestorePending() && g_pWemble)
    {
        s_Run.bSaveLoading = false;
        const vector3& P = g_pWemble->GetPosition();
        if (g_SaveMgr.LastRestoreFailed())
            printf("dumkin: program frame %d: the saved state was refused; not restored, player at %.1f %.1f %.1f\n",
                   autorun_ProgramFrame(), P.x, P.y, P.z);
        else if (g_SaveMgr.GetObjectsMissing() > 0)
            printf("dumkin: program frame %d: the saved state came back without %d of its objects (the level lacks "
                   "them), player at %.1f %.1f %.1f\n",
                   autorun_ProgramFrame(), g_SaveMgr.GetObjectsMissing(), P.x, P.y, P.z);
        else
            printf("dumkin: program frame %d: save loaded, player at %.1f %.1f %.1f\n", autorun_ProgramFrame(), P.x,
                   P.y, P.z);
        fflush(stdout);
    }
    if (s_Run.RunIndex == 0 && autorun_IsActive())
        s_Combat.AudioAt.push_back(mix_GetFramesRendered());
    wembleplayback_Advance();
    if (autorun_IsActive() && !s_Run.bWaitingForLoad)
    {
        autorun_WatchCombat();
        if (s_Run.RunIndex == 0)
        {
            autorun_WatchEvents(s_Run.RunFrames);
            autorun_WatchMusic(s_Run.RunFrames);
            autorun_WatchPlacedAudio(s_Run.RunFrames);
            camreport_OnLevelFrame(s_Run.RunFrames);
            autorunworld_Watch(s_Run.RunFrames);
            autorunlock_Watch(s_Run.RunFrames, s_Run.bKeys ? autorun_ProgramFrame() : -1);
        }
        else
            autorun_WatchAI(s_Run.RunFrames);
        // The level scripts' state in both runs: a reloaded level shows what its save restored.
        level_GetReportHooks().Watch(s_Run.RunFrames, autorun_GetHost().GetLevel(),
                                     autorun_GetHost().IsEndLevelRequested());
    }
    if (s_Run.SaveStep == 2 && s_Run.LoadCount >= 2 && !g_GameState.IsRestorePending() && !s_Run.bRestored &&
        !s_Run.bRestoreRefused)
    {
        // A restore that refused the save changed nothing: not restored.
        if (g_SaveMgr.LastRestoreFailed())
        {
            s_Run.bRestoreRefused = true;
            printf("dumkin: the saved state was refused in the reloaded level; not restored\n");
        }
        else
        {
            s_Run.bRestored = true;
            printf("dumkin: saved state restored in the reloaded level\n");
        }
        fflush(stdout);
    }
    if (!autorun_IsActive() || autorun_GetHost().IsEndLevelRequested() || s_Run.bWaitingForLoad)
    {
        // A level that ends itself (its exit, an AI action) ends the first
        // run before its frame limit: the run's report comes now, while the
        // level is still loaded.
        if (autorun_IsActive() && autorun_GetHost().IsEndLevelRequested() && !s_Run.bWaitingForLoad && !s_Run.bSaveTest)
            autorun_PrintRunEnd();
        return;
    }

    bool bLimit = (s_Run.FrameLimit > 0 && s_Run.RunFrames >= s_Run.FrameLimit) ||
                  (s_Run.SecondsLimit > 0.0f && s_Run.RunTimer.ReadSec() >= s_Run.SecondsLimit);

    if (!s_Run.bSaveTest || s_Run.RunIndex > 0)
    {
        if (bLimit)
            autorun_EndRun(true);
        return;
    }

    // First run of the save test: save once the limit is reached, wait for
    // the thumbnail, then load the save back (the level ends and is loaded
    // again with the saved state restored).
    if (s_Run.SaveStep == 0 && bLimit)
    {
        g_LoadSaveMgr.Refresh();
        s_Run.bSaveWritten = g_LoadSaveMgr.Save(g_LoadSaveMgr.GetSlotCount()) != FALSE;
        printf("dumkin: save %s (chapter %d)\n", s_Run.bSaveWritten ? "written" : "FAILED",
               g_FrontEndMgr.GetCurrentChapter());
        fflush(stdout);
        s_Run.SaveStep = 1;
        s_Run.SaveWaitFrames = 0;
        if (!s_Run.bSaveWritten)
            autorun_EndRun(true);
        return;
    }
    if (s_Run.SaveStep == 1 && (s_Run.bThumbnailTried || ++s_Run.SaveWaitFrames > 10))
    {
        g_LoadSaveMgr.Refresh();
        qbool bLoaded = FALSE;
        for (s32 i = 0; i < g_LoadSaveMgr.GetSlotCount() && !bLoaded; i++)
            bLoaded = g_LoadSaveMgr.Load(i);
        printf("dumkin: thumbnail %s; loading the save %s\n", s_Run.bThumbnailWritten ? "written" : "missing",
               bLoaded ? "started" : "FAILED");
        fflush(stdout);
        s_Run.SaveStep = 2;
        s_Run.RunIndex = 1;
        // The level is loaded again from its files, then the saved state restored.
        g_FrontEndMgr.SetSkipLevelLoad(FALSE);
        autorun_EndRun(!bLoaded);
    }
}

s32 autorun_Finish()
{
    printf("dumkin: figures\n");
    printf("dumkin:   start-up (AppInit): %.1f ms\n", s_Run.AppInitMs);
    if (s_Run.FirstLevelFrameMs >= 0.0f)
        printf("dumkin:   start-up to the first level frame: %.1f ms (legal screen and logo movies included)\n",
               s_Run.FirstLevelFrameMs);
    for (s32 i = 0; i < s_Run.LoadCount && i < 4; i++)
        printf("dumkin:   level load %d of \"%s\": %.1f ms\n", i + 1, s_Run.LoadName[i], s_Run.LoadMs[i]);
    if (s_Run.FrontFrames > 0 && s_Run.FrontSeconds > 0.0)
        printf("dumkin:   front-end frames: %d, %.1f frames a second\n", s_Run.FrontFrames,
               s_Run.FrontFrames / s_Run.FrontSeconds);
    if (s_Run.FrameMsCount > 0)
    {
        const f64 MeanMs = s_Run.FrameMsSum / s_Run.FrameMsCount;
        printf("dumkin:   level frames: %d, mean %.2f ms, min %.2f ms, max %.2f ms, %.1f frames a second\n",
               s_Run.FrameMsCount, MeanMs, s_Run.FrameMsMin, s_Run.FrameMsMax, MeanMs > 0.0 ? 1000.0 / MeanMs : 0.0);
        printf("dumkin:   main thread processor time: %.2f ms a level frame\n",
               s_Run.FrameCpuMsSum / s_Run.FrameMsCount);
        for (s32 Kind = 0; Kind < 2; Kind++)
        {
            std::vector<f32> Sorted = Kind ? s_Run.FrameCpuMsList : s_Run.FrameMsList;
            std::sort(Sorted.begin(), Sorted.end());
            const auto At = [&](f64 Share) { return Sorted[std::min(Sorted.size() - 1, size_t(Share * f64(Sorted.size())))]; };
            printf("dumkin:   %s: median %.2f ms, 90%% %.2f ms, 99%% %.2f ms, max %.2f ms\n",
                   Kind ? "level frame processor times" : "level frame times", At(0.5), At(0.9), At(0.99), Sorted.back());
        }
        printf("dumkin:   the first %d level frames: %.0f ms, the longest %.0f ms\n",
               std::min(s_Run.FrameMsCount, AUTORUN_OPENING_FRAMES), s_Run.OpeningMsSum, s_Run.OpeningMsMax);
        printf("dumkin:   draw calls: %.0f a level frame, at most %u (level frame %d)\n",
               s_Run.DrawsSum / s_Run.FrameMsCount, s_Run.DrawsMax, s_Run.DrawsMaxFrame);
        if (s_Run.ProgramsAtLoad >= 0)
            printf("dumkin:   shader programs: %d built by the end of the level load, %d more in its frames "
                   "(%d in the first, the first in level frame %d)\n",
                   s_Run.ProgramsAtLoad, s_Run.ProgramsInFrames, s_Run.ProgramsInFirstFrame, s_Run.FirstProgramFrame);
        printf("dumkin:   frame histogram (60 Hz periods 0..8):");
        for (s32 i = 0; i < MAIN_FRAME_HISTOGRAM; i++)
            printf(" %d", s_Run.Histogram[i]);
        printf("\n");
    }
    if (s_Run.bSaveTest)
        printf("dumkin:   save test: save %s, thumbnail %s, reloaded %s, restored %s\n",
               s_Run.bSaveWritten ? "yes" : "no", s_Run.bThumbnailWritten ? "yes" : "no",
               s_Run.LoadCount >= 2 ? "yes" : "no", s_Run.bRestored ? "yes" : "no");
    fflush(stdout);

    s32 Status = 0;
    if (s_Run.bLevelFailed)
        Status = 1;
    if (s_Run.bWiringCheck && s_Run.WiringProblems != 0)
    {
        if (s_Run.WiringProblems < 0)
            fprintf(stderr, "dumkin: the wiring check did not run: no level loaded\n");
        else
            fprintf(stderr, "dumkin: the wiring check FAILED (%d problems)\n", s_Run.WiringProblems);
        Status = 1;
    }
    if (s_Run.bSaveTest &&
        !(s_Run.bSaveWritten && s_Run.bThumbnailWritten && s_Run.LoadCount >= 2 && s_Run.bRestored))
    {
        fprintf(stderr, "dumkin: the save test FAILED (save, thumbnail, reload and restore must all succeed)\n");
        Status = 1;
    }
    keyplay_Stop();
    eng_SetFlipObserver(nullptr);
    audio_SetPlayObserver(nullptr);
    fx_object_SetResourceObserver(nullptr);
    frontend_SetStateObserver(nullptr);
    if (s_Run.pCues)
    {
        fclose(s_Run.pCues);
        s_Run.pCues = nullptr;
    }
    if (!s_Run.Shots.empty() && s_Run.ShotsWritten < s32(s_Run.Shots.size()))
    {
        fprintf(stderr, "dumkin: %d of the %d frames asked for with /shots were captured\n", s_Run.ShotsWritten,
                s32(s_Run.Shots.size()));
        Status = 1;
    }
    if (s_Run.bRanOut)
        Status = 1;
    if (s_pSoundFile && fclose(s_pSoundFile) != 0)
        s_bSoundFileFailed = true;
    s_pSoundFile = nullptr;
    if (s_bSoundFileFailed)
        Status = 1;
    if (!s_Run.CapturePath.empty() && s_Run.Shots.empty() && !s_Run.bCaptureWritten && !s_Run.bLevelFailed)
    {
        if (s_Run.bCaptured)
            fprintf(stderr, "dumkin: the frame capture \"%s\" could not be written\n", s_Run.CapturePath.c_str());
        else
            fprintf(stderr, "dumkin: the run ended before frame %d: nothing captured to \"%s\"\n", s_Run.FrameLimit,
                    s_Run.CapturePath.c_str());
        Status = 1;
    }
    fflush(stderr);
    return Status;
}

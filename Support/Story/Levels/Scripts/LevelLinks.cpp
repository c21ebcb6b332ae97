// The levels' questions about the player and the projectiles: the harbour's
// poison gas and carried barrels, the village's water, the pass's falling
// rocks, the dragon chapter's slides, the mine cart rides; and the harbour's
// gas bursts that the trigger scripts set; the levels' report to automated runs.
#include "Support/Story/Levels/Scripts/LevelLinks.h"

#include "Support/Characters/Level/LevelReportHooks.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleCart.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WemblePlayer.h"
#include "Support/Story/Levels/CinderCrag/Forge.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/Story/Levels/Scripts/LevelReport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/Trigger/TriggerHooks.h"

namespace
{
// The harbour level's gas poisons the player; its barrels ride plates unless carried.
void levellinks_PoisonPlayer(f32 Seconds, f32 Strength)
{
    if (wemble* w = wemble_Player())
    {
        w->m_bIsPoisoned = 1;
        w->m_fPoisonTime = Seconds;
        w->m_fPoisonDamage = Strength;
    }
}
qbool levellinks_PlayerInWater()
{
    const wemble* w = wemble_Player();
    return (w && w->m_bInWater) ? TRUE : FALSE;
}
// The pass's falling rocks: projectiles of their own type, with no owner.
void levellinks_LaunchRock(const vector3& From, const vector3& To) { Projectile::LaunchByName("Falling Rock", 0, From, To); }
qbool levellinks_PlayerInCinema()
{
    const wemble* w = wemble_Player();
    return (w && w->m_bUnderCinemaControl) ? TRUE : FALSE;
}
qbool levellinks_PlayerSlides()
{
    const wemble* w = wemble_Player();
    return (w && w->IsOnSlideSurface()) ? TRUE : FALSE;
}
qbool levellinks_PlayerCarries(guid Object)
{
    const wemble* w = wemble_Player();
    return (w && Object && w->m_bHoistCarrying && w->m_HoistGuid == Object) ? TRUE : FALSE;
}
} // namespace

void levellinks_Install()
{
    static trigger_world_hooks s_LevelLinksTrigger;
    s_LevelLinksTrigger = trigger_GetWorldHooks();
    s_LevelLinksTrigger.pSetGasBurstParameters = fennport_SetGasBurstParameters;
    trigger_SetWorldHooks(&s_LevelLinksTrigger);
    // The Glintfall mine cart ride answers the player's riding states.
    wemblecart_SetHooks(&minecart_PlayerHooks());
    static fennport_env s_LevelLinksFennport;
    s_LevelLinksFennport = fennport_GetEnv();
    s_LevelLinksFennport.PoisonPlayer = levellinks_PoisonPlayer;
    s_LevelLinksFennport.IsCarried = levellinks_PlayerCarries;
    fennport_SetEnv(&s_LevelLinksFennport);
    quillstead_SetInWaterHook(levellinks_PlayerInWater);
    static const upcliff_hooks s_LevelLinksUpcliff = {levellinks_LaunchRock, levellinks_PlayerInCinema};
    upcliff_SetHooks(&s_LevelLinksUpcliff);
    static varnox_hooks s_LevelLinksVarnox;
    s_LevelLinksVarnox = varnox_GetHooks();
    s_LevelLinksVarnox.IsPlayerSliding = levellinks_PlayerSlides;
    varnox_SetHooks(&s_LevelLinksVarnox);
    // What the levels' set pieces report to an automated run.
    static const level_report_hooks s_LevelLinksReport = {report_Levels, report_ResetLevels, forge_quest::SetClock};
    level_SetReportHooks(&s_LevelLinksReport);
    // The check at load of the conversations' dialogue asks the packages the level's class loads.
    conversation_SetLevelPackages(level_DialoguePackages);
}

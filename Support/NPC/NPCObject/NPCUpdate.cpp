// NPCObject: the parts of the per-step update beside the step itself: the
// animation events and their aim point, drowning, and the per-NPC log file.
#include "Support/NPC/NPCObject/NPCObject.h"

#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCHooks.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr s32 NPCUPD_LOG_FOLDER_SIZE = 1024;
constexpr s32 NPCUPD_LOG_NAME_CHARS = 48;
constexpr f32 NPCUPD_AIM_DISTANCE = 10000.0f;
constexpr f32 NPCUPD_DROWN_DAMAGE = 150.0f;
constexpr f32 NPCUPD_DROWN_RADIUS = 1000.0f;
constexpr s32 NPCUPD_PAIN_ENVIRONMENTAL = 16;
char s_NpcLogFolder[NPCUPD_LOG_FOLDER_SIZE] = {};
} // namespace

vector3 NPCObject::GetAimPoint()
{
    const guid Target = m_pStateController ? m_pStateController->GetTargetGuid() : 0;
    object* pTarget = Target ? g_ObjMgr.LockObject(Target) : nullptr;
    if (pTarget && pTarget->IsActive())
    {
        if (m_CreatureType == 31 || m_CreatureType == 48)
            return pTarget->GetPosition();
        return pTarget->GetBBox().GetCenter();
    }
    return GetPosition() + GetFacingDirection() * NPCUPD_AIM_DISTANCE;
}

void NPCObject::AdvanceEventProcessing()
{
    qcontext Scope("NPCObject::AdvanceEventProcessing");
    const vector3 Aim = GetAimPoint();
    const npc_world_hooks& H = npc_GetWorldHooks();
    char_anim_player* p = GetAnimPlayer();
    // The events may set the event mark again.
    m_MoveFlags &= ~CHARACTER_MOVE_OVERRIDE;
    if (H.HandleAllEvents && p)
        H.HandleAllEvents(p, GetGuid(), GetPosition(), Aim);
}

void NPCObject::AdvanceDrowning()
{
    if (!(m_FlagsC & OBJECT_FLAG_C_SUBMERGED) || m_CreatureCategory == 21)
        return;
    const vector3 Me = GetPosition();
    OnPain(0, &Me, NPCUPD_DROWN_RADIUS, 0.0f, m_LastDt * NPCUPD_DROWN_DAMAGE, 0, NPCUPD_PAIN_ENVIRONMENTAL, 0);
}

//------------------------------------------------------------------ the per-NPC log

void NPCObject::SetLogFolder(const char* pFolder)
{
    s_NpcLogFolder[0] = 0;
    if (pFolder)
        q_strncpy(s_NpcLogFolder, pFolder, NPCUPD_LOG_FOLDER_SIZE - 1);
    s_NpcLogFolder[NPCUPD_LOG_FOLDER_SIZE - 1] = 0;
}

void NPCObject::MakeLogFileName(const char* pName, char* pOut, s32 OutSize)
{
    if (!pOut || OutSize <= 0)
        return;
    // The name comes from level data: only letters, digits, '_' and '-' reach
    // the file name, so it can name no other folder and no hidden file.
    char Clean[NPCUPD_LOG_NAME_CHARS + 1];
    s32 n = 0;
    for (const char* c = pName ? pName : ""; *c && n < NPCUPD_LOG_NAME_CHARS; c++)
    {
        const char ch = *c;
        const bool bOk = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                         ch == '_' || ch == '-';
        Clean[n++] = bOk ? ch : '_';
    }
    Clean[n] = 0;
    if (n == 0)
        q_strncpy(Clean, "NPC", static_cast<s32>(sizeof(Clean)));
    q_sprintf(pOut, OutSize, "%s%s", Clean, NPC_LOG_FILE_SUFFIX);
}

void NPCObject::LogLine(const char* pFormat, const char* pArg)
{
    // The formats are this program's own; the argument (a name from data) is only ever a %s value.
    char Text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(Text, sizeof(Text), pFormat ? pFormat : "%s", pArg ? pArg : "");
#pragma GCC diagnostic pop
    m_LastLogLine.Format("%f: %s \n", static_cast<f64>(m_LogClock), Text);
    // The file exists only in the program's log folder and only while a log switch is on.
    if (!s_NpcLogFolder[0] || !(m_bLogStates || m_bLogAnimation) || m_bLogFailed)
        return;
    if (!m_pLogFile)
    {
        char Name[NPCUPD_LOG_NAME_CHARS + 8];
        MakeLogFileName(GetName(), Name, static_cast<s32>(sizeof(Name)));
        char Path[NPCUPD_LOG_FOLDER_SIZE + sizeof(Name) + 2];
        q_sprintf(Path, static_cast<s32>(sizeof(Path)), "%s/%s", s_NpcLogFolder, Name);
        // Made afresh and never through a link, so nothing can redirect the write.
        ::unlink(Path);
        const int fd = ::open(Path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            m_bLogFailed = TRUE;
            q_DebugMsg("NPCObject::Log: cannot create \"%s\" (%s)\n", Path, std::strerror(errno));
            return;
        }
        m_pLogFile = ::fdopen(fd, "w");
        if (!m_pLogFile)
        {
            m_bLogFailed = TRUE;
            ::close(fd);
            return;
        }
    }
    std::fputs(m_LastLogLine.Get(), m_pLogFile);
    std::fflush(m_pLogFile);
}

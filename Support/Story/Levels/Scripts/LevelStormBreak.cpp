/*
 * Finds the battle's objects by name in Init and hands their ids to two catapult controllers,
 * which Advance then updates each frame. Either controller may be null, before Init, after Kill or
 * when memory runs out, so every use checks or substitutes it. The save record has a fixed order:
 * the base level, catapult 1, catapult 2.
 */
#include "Support/Story/Levels/Scripts/LevelStormBreak.h"

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Scripts/Catapult.h"

#include <cstdio>
#include <new>

namespace
{
guid sb_Guid(const char* pName) { return g_ObjMgr.GetGuidByNameEvenIfDeactivated(pName); }
} // namespace

LevelStormBreak::LevelStormBreak(const level_row* pRow) : level(pRow), m_pCatapult1(nullptr), m_pCatapult2(nullptr) {}

LevelStormBreak::~LevelStormBreak()
{
    delete m_pCatapult1;
    delete m_pCatapult2;
}

void LevelStormBreak::Init()
{
    // The row holds the key cache budget (512000), the name and the packages.
    InitFromRow();
    // A second Init without a Kill replaces the old controllers; on the first one both are null
    // and delete does nothing.
    delete m_pCatapult1;
    delete m_pCatapult2;
    m_pCatapult1 = new (std::nothrow) catapult_ctrl;
    if (m_pCatapult1)
    {
        m_pCatapult1->SetUp(sb_Guid("Catapult 001"), sb_Guid("Catapult 001 Projectile"), sb_Guid("Gob_Slave_Cat 001"),
                            sb_Guid("Cat_ControlPanel 001"), sb_Guid("Cat 001 Trigger"), sb_Guid("CatCinema"));
        m_pCatapult1->SetTarget(0, sb_Guid("Catapult 001 Target 1"));
        // Target 0 has the player as its candidate; target 1 gets the exploding wall and the
        // goblins added below.
        m_pCatapult1->AddCandidate(0, GetPlayerGuid());
        m_pCatapult1->SetTarget(1, sb_Guid("Catapult 001 Target 2"));
        m_pCatapult1->AddCandidate(1, sb_Guid("SB_ExplodingWall_Cat"));
        // Thirteen names, "Gob_War 032" to "Gob_War 044"; %03d supplies the leading zero they need
        // to match.
        for (s32 i = 32; i <= 44; i++)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "Gob_War %03d", i);
            m_pCatapult1->AddCandidate(1, sb_Guid(Name));
        }
    }
    m_pCatapult2 = new (std::nothrow) catapult_ctrl;
    if (m_pCatapult2)
    {
        // No cinema for this one: the last argument is 0 where catapult 1 passes "CatCinema". Its
        // target 1 also gets no candidate here.
        m_pCatapult2->SetUp(sb_Guid("Catapult 002"), sb_Guid("Catapult 002 Projectile"), sb_Guid("Gob_Slave_Cat 002"),
                            sb_Guid("Cat_ControlPanel 002"), sb_Guid("Cat 002 Trigger"), 0);
        m_pCatapult2->SetTarget(0, sb_Guid("Catapult 002 Target 1"));
        m_pCatapult2->AddCandidate(0, GetPlayerGuid());
        m_pCatapult2->SetTarget(1, sb_Guid("Catapult 002 Target 2"));
    }
    PreloadFromRow();
}

void LevelStormBreak::Kill()
{
    // Walks the addresses of the members, so that setting *pp to null clears the member itself and
    // the destructor finds nothing left to delete.
    for (catapult_ctrl** pp : {&m_pCatapult1, &m_pCatapult2})
        if (*pp)
        {
            (*pp)->Kill();
            delete *pp;
            *pp = nullptr;
        }
    KillFromRow();
}

void LevelStormBreak::Advance(f32 Seconds)
{
    if (m_pCatapult1)
        m_pCatapult1->Update(Seconds);
    if (m_pCatapult2)
        m_pCatapult2->Update(Seconds);
}

void LevelStormBreak::Save(bitstream& BS)
{
    level::Save(BS);
    catapult_ctrl Spare; // a missing controller still writes its record, so the order holds
    (m_pCatapult1 ? m_pCatapult1 : &Spare)->Save(BS);
    (m_pCatapult2 ? m_pCatapult2 : &Spare)->Save(BS);
}

void LevelStormBreak::Load(bitstream& BS)
{
    level::Load(BS);
    // Reads and discards the record of a missing controller; without it the second catapult would
    // read the first one's data.
    catapult_ctrl Spare;
    (m_pCatapult1 ? m_pCatapult1 : &Spare)->Load(BS);
    (m_pCatapult2 ? m_pCatapult2 : &Spare)->Load(BS);
}

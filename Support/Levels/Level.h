// level: the base class of every story level (name, the nine virtual
// operations the level cycle and save states call). The level cycle owns the
// one level object; main thread only.
#pragma once

#include "q_types.h"

class bitstream;

constexpr s32 LEVEL_NAME_SIZE = 256;

class level
{
public:
    level();
    virtual ~level();                       // 0
    level(const level&) = delete;
    level& operator=(const level&) = delete;

    virtual qbool IsNamed(const char* pName); // 1: stored name, any case
    virtual void Init();                     // 2
    virtual void Kill();                     // 3
    virtual void PreHudRender();             // 4
    virtual void PostHudRender();            // 5
    virtual void Advance(f32 Seconds);       // 6
    virtual void Save(bitstream& BS);        // 7: the current save pedestal's GUID (64 bits)
    virtual void Load(bitstream& BS);        // 8: reads it back and activates that pedestal

    const char* GetName() const { return m_Name; }

    // The player's death: with the flag set the player comes back at its safe
    // point with full health; with it clear (a new level's value) the last
    // saved state is loaded again. A level class sets it in Init.
    s32 GetRespawnAtSafePoint() const { return m_RespawnAtSafePoint; }
    void SetRespawnAtSafePoint(s32 bOn) { m_RespawnAtSafePoint = bOn ? 1 : 0; }

protected:
    char m_Name[LEVEL_NAME_SIZE]; // each level class copies its name here in Init
    s32 m_RespawnAtSafePoint;     // 32-bit flag, 0 for a new level
};

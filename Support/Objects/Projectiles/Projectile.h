// Projectile (object type 55): a short-lived thrown, shot or dropped object,
// moved by its motion controller, which hands it the collision records it meets.
#pragma once

#include "Support/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectMgr/Object.h"

class Projectile : public object
{
public:
    // Whether the hit counts: true stops a straight flight or bounces an arc.
    virtual qbool OnImpact(const collision_record& Record);
    // Who launched it: excluded from its sweeps and credited with its pain.
    guid GetOwner() const { return m_Owner; }
    void SetOwner(guid Owner) { m_Owner = Owner; }
    // The local box its motion gives it (the world box follows on the next Move).
    void SetLocalBBox(const bbox& Box) { m_LocalBBox = Box; }

protected:
    guid m_Owner = 0;
};

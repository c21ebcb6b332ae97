// The world objects' answers to the libraries below them that ask about them
// without knowing them: the player's questions about push boxes, ropes,
// switches, chests, pickups, triggers and pedestals; the trigger scripts',
// projectiles', internals' and effects' questions; the props' ribbon trails;
// the inventory's notices. Each install function fills its tables from the
// answers already installed, so a wing above can add its own members after
// it. Installed once at start-up by the program's wiring. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_types.h"

// The object as type T when it is of type Type, else null.
template <class T>
T* worldlinks_As(object* p, s32 Type)
{
    return (p && p->GetType() == Type) ? static_cast<T*>(p) : nullptr;
}

// Flips a switch (nothing for any other object).
void worldlinks_ToggleSwitch(object* p);

// The player's questions about the objects around it (wemble_objects), the
// push boxes' and ropes' hooks, the pickups' and chests' services and the
// lock-pick page's chest.
void worldlinks_InstallPlayerObjects();
// The trigger scripts' switches, push boxes, web walls, mine cart rides and
// cinemas; the projectiles' switches and the player's attacks; the internals'
// mine cart; effects on rigid hosts; the props' ribbons; the HUD's markers.
void worldlinks_InstallObjects();
// The inventory's notices: the level-up effect, screen effects, the quest log
// notice and the completed quest's message to the level's globals.
void worldlinks_InstallInventoryNotices();


// The object type ids: the number every object type registers under and the
// level data names objects by. One list for every layer, so a module that
// asks "is this a wall?" names the wall's id here instead of keeping a copy of
// the number; the types themselves live in the wings above. Beside them, the
// attribute bits that tell the characters from every other object, which
// queries, hit masks, light targets and property choices name.
#pragma once

#include "q_types.h"

constexpr u32 OBJECT_ATTR_NPC = 0x10;    // non-player characters
constexpr u32 OBJECT_ATTR_PLAYER = 0x40; // the player
constexpr u32 OBJECT_ATTR_CHARACTERS = OBJECT_ATTR_NPC | OBJECT_ATTR_PLAYER;

constexpr s32 LIGHT_TYPE_ID = 3;
constexpr s32 RIGID_INSTANCE_TYPE = 5;
constexpr s32 PLAY_SURFACE_TYPE = 6;
constexpr s32 PLANT_TYPE = 7;
constexpr s32 BOULDER_RUN_TYPE = 9;
constexpr s32 ROPE_TYPE_ID = 13;
constexpr s32 INTERNAL_TYPE = 14; // level geometry that can move along a path
constexpr s32 CINEMA_TYPE = 17;
constexpr s32 WEMBLE_TYPE = 18; // the player
constexpr s32 EEL_HOLE_TYPE_ID = 21;
constexpr s32 EEL_COLONY_TYPE_ID = 22;
constexpr s32 MARKER_TYPE_ID = 24;
constexpr s32 NPC_TYPE_ID = 28;
constexpr s32 PATH_TYPE = 29;
constexpr s32 PROP_TYPE = 30;
constexpr s32 CAMERA_PATH_TYPE = 32;
constexpr s32 BREAKAWAY_TYPE = 33;
constexpr s32 PICKUP_TYPE = 34;
constexpr s32 NAV_POINT_TYPE = 35;
constexpr s32 TREASURE_CHEST_TYPE = 36;
constexpr s32 PUSH_BOX_TYPE_ID = 37;
constexpr s32 WATER_TYPE_ID = 38;
constexpr s32 SLIDER_TYPE = 39;
constexpr s32 FOG_VOLUME_TYPE_ID = 40;
constexpr s32 LIGHT_BEAM_TYPE_ID = 42;
constexpr s32 WEB_WALL_TYPE_ID = 43;
constexpr s32 ONESHOT_LIGHT_TYPE_ID = 44;
constexpr s32 FX_OBJECT_TYPE = 45;
constexpr s32 WALL_TYPE_ID = 46;
constexpr s32 VOLUME_TYPE_ID = 47; // volumes and the markers placed as volumes
constexpr s32 GLOBALS_TYPE = 48;
constexpr s32 SAVE_PEDESTAL_TYPE = 49;
constexpr s32 AUDIO_EMITTER_TYPE_ID = 50;
constexpr s32 SWITCH_TYPE = 51;
constexpr s32 LOAD_TRIGGER_TYPE_ID = 52;
constexpr s32 TRIGGER_TYPE_ID = 53;
constexpr s32 SKYBOX_TYPE = 54;
constexpr s32 PROJECTILE_TYPE_ID = 55;
constexpr s32 WEB_LINE_TYPE_ID = 56;
constexpr s32 FOG_PLANE_TYPE_ID = 57;
constexpr s32 TREELEAF_CLUSTER_TYPE = 58;
constexpr s32 CAMERA_TYPE_ID = 59;
constexpr s32 CAMERA_INFLUENCE_TYPE_ID = 60;
constexpr s32 CAMERA_MODIFIER_TYPE_ID = 61;
constexpr s32 MUSIC_TRIGGER_TYPE_ID = 64;
constexpr s32 MUSIC_LOGIC_TYPE_ID = 65;
constexpr s32 AMBIENT_AUDIO_TRIGGER_TYPE_ID = 66;
constexpr s32 AMBIENT_AUDIO_MGR_TYPE_ID = 67;

// The sample's creature shapes: a skeleton of its own for each kind of body
// the sample's creatures have (the kit's four-legged creature, a bat with
// membrane wings, a bird, a spider with eight legs, an eel's long body
// rising from its hole, a wisp's glow and trailing tail), clips posed for
// each shape with the motions the creatures' behaviour states ask for, and
// a skinned body of its own, in the bind pose, for every creature kind of
// the sample (the humanoids' on the goblin guard's skeleton). Bodies are
// painted from a 16 x 16 palette texture: the creature's own colour, a
// lighter and a darker shade of it and fixed accents. Tools only.
#pragma once

#include <string>
#include <vector>

#include "anim_writer.h"
#include "geom_writer.h"

enum animkit_shape
{
    ANIMKIT_SHAPE_FOURLEGS, // the kit creature (animkit_Creature): body, neck, head, jaw, tail, four legs
    ANIMKIT_SHAPE_BAT,      // body, head, jaw, two wings of two joints each, two feet
    ANIMKIT_SHAPE_BIRD,     // body, neck, head, beak, tail, two folded wings, two legs with feet
    ANIMKIT_SHAPE_SPIDER,   // fore body, hind body, head, fangs, eight legs of two joints each
    ANIMKIT_SHAPE_EEL,      // six body segments rising from the hole, head and jaw
    ANIMKIT_SHAPE_WISP,     // a glowing core and a tail of three bones
    ANIMKIT_SHAPE_HUMANOID, // the kit humanoid (the goblin guard's skeleton)
    ANIMKIT_SHAPE_DRAGON,   // the kit dragon (animkit_Dragon): four legs, a long tail, folded wings
};

// What a clip of a beast does. Each shape poses it in its own way (a bat
// flaps, a spider steps with eight legs, an eel sways); the root's travel and
// turn stay as the clip's kind made them.
enum animkit_beast_motion
{
    ANIMKIT_B_NONE,    // leave the clip as the kit generated it
    ANIMKIT_B_IDLE,    // breathing, hovering, swaying on the spot
    ANIMKIT_B_ALERT,   // tense, raised
    ANIMKIT_B_LOOK,    // looks left and right
    ANIMKIT_B_WALK,
    ANIMKIT_B_RUN,
    ANIMKIT_B_FLY,     // flies forward, flapping
    ANIMKIT_B_STRIKE,  // a bite, claw or whip where it stands
    ANIMKIT_B_LUNGE,   // a lunge, swoop or leap at what is ahead
    ANIMKIT_B_RECOVER, // flaps back up after a swoop
    ANIMKIT_B_TAUNT,   // rears up, threatening
    ANIMKIT_B_CALL,    // flaps its wings and calls out (a squawk)
    ANIMKIT_B_HOP,     // a hop back, wings half open
    ANIMKIT_B_FLYOFF,  // spreads its wings and flies up and away
    ANIMKIT_B_FLINCH,
    ANIMKIT_B_DIE,
    ANIMKIT_B_TURN,    // steps round as the root turns
    ANIMKIT_B_RISE,    // comes up out of the ground
    ANIMKIT_B_SINK,    // goes down into the ground
    ANIMKIT_B_HANG,    // hangs with its legs drawn in (from a web strand)
    ANIMKIT_B_FLAIL,   // struggles, legs thrashing (cutting its strand)
};

// G becomes the shape's skeleton, named pName, with no clips (the four-legged
// shape, the humanoid and the dragon are the kit's own skeletons).
void animkit_ShapeSkeleton(animw_group& G, animkit_shape Shape, const char* pName);
// Appends a clip as animkit_AddAnim (kind, frames at 30 a second, a walk's
// root travel per loop or a turn's degrees in Amount) posed with the shape's
// motion; returns its index.
s32 animkit_ShapeClip(animw_group& G, animkit_shape Shape, const char* pName, animkit_kind Kind, s32 nFrames,
                      f32 Amount, animkit_beast_motion Motion);

// The bodies: one for each creature kind of the sample.
enum animkit_look
{
    // Four legs.
    ANIMKIT_LOOK_BADGER,   // stocky and low, a pale stripe down its face
    ANIMKIT_LOOK_LEAPER,   // a frog: wide flat head, big mouth, bulging eyes, long hind legs
    ANIMKIT_LOOK_GUARDIAN, // a big badger armoured with rock plates, tusks
    // Wings.
    ANIMKIT_LOOK_BAT,      // furred body, big ears, wide membrane wings
    ANIMKIT_LOOK_CROW,     // sleek black bird, long tail, dark beak
    ANIMKIT_LOOK_CHICKEN,  // plump bird, red comb and wattle, yellow beak and legs
    // Eight legs, a long body, a glow.
    ANIMKIT_LOOK_SPIDER,   // round hind body, eight jointed legs, fangs
    ANIMKIT_LOOK_EEL,      // a long segmented body, a pale belly, a fin along the back, a gaping head
    ANIMKIT_LOOK_WISP,     // a glowing core trailing a tail of light (unlit)
    // The dragon.
    ANIMKIT_LOOK_DRAGON,   // the long-tailed four-legged dragon with folded wings, horns and a spined back
    // Humanoids, on the guard's skeleton.
    ANIMKIT_LOOK_GOBLIN,      // the goblin guard (npcdata_GuardBody, plain texture)
    ANIMKIT_LOOK_ARCHER,      // a goblin in a hood with a quiver
    ANIMKIT_LOOK_SHAMAN,      // a goblin in a long robe and a tall hat
    ANIMKIT_LOOK_CHIEFTAIN,   // a broad goblin in a horned helmet and a fur mantle
    ANIMKIT_LOOK_VILLAGER,    // a small round villager in a hat and an apron
    ANIMKIT_LOOK_ELF,         // tall and slender, long upswept ears, a hood of hair
    ANIMKIT_LOOK_SOLDIER,     // a helmet with a crest, a breastplate and shoulder guards
    ANIMKIT_LOOK_SCARECROW,   // a pole with a sack head under a wide hat, straw at the sleeves
    ANIMKIT_LOOK_TROLL,       // heavy: a huge hunched trunk, a small head, great arms and fists, tusks
    ANIMKIT_LOOK_SHAPECHANGER,// bear-like: a big furred body, a snout, round ears, claws
    ANIMKIT_LOOK_WIGHT,       // tall and gaunt in a tattered robe, a spiked crown, glowing eyes
    ANIMKIT_LOOK_WIGHT_WARRIOR, // a thin skeletal warrior with a helmet and a round shield
};
animkit_shape animkit_LookShape(animkit_look Look);
// The look's skinned body on its shape's skeleton, textured with pTexture.
tool_geom animkit_LookBody(animkit_look Look, const char* pTexture);
// The look's texture: the goblin's a plain 8 x 8 of Rgb, every other look's a
// 16 x 16 palette whose first cells are Rgb and its shades. Side gets the edge.
std::vector<uint32_t> animkit_LookTexture(animkit_look Look, u32 Rgb, int& Side);
// Writes the look's body as Dir/Geometry and its texture (in the creature's
// colour Rgb) as Dir/Texture; false with Error when either cannot be written.
bool animkit_WriteLook(const std::string& Dir, const std::string& Geometry, const std::string& Texture,
                       animkit_look Look, u32 Rgb, std::string& Error);

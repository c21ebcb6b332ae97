// Item names and the models pickups and screens show, in item order.
#pragma once

// Gives each item number a name and a model file name, both fixed at compile time. The number is
// not stored in the entry: it is the entry's position in the table below, so code goes from an
// item to its texts by indexing. Nothing here checks the index, which has to lie between 0 and
// 197. The table is static in a header, so each source file that includes it gets its own copy,
// and the address of an entry should not be used to identify an item across files.
struct wemble_item_desc
{
    // Not a unique key: items 57 and 58 are both "NotUsed Stone", so a search by name that stops
    // at the first match never reaches 58. A comparison has to use the spelling exactly as it
    // stands, since some names have spaces, some have underscores ("Old Elev Key", "Tea_Cakes")
    // and item 22 ends in a comma. The text is a string literal, so it is never freed or written
    // to.
    const char* pName;
    // A file name with its extension and no folder. Many items share one, so an item cannot be
    // found from its model: 29 to 46 all show "scroll.rgeom", and "Inst_CouragePoint_1.rgeom"
    // serves items as different as 0, 9 and 52. The entries are filled by position and both fields
    // have the same type, so swapping the two fields would still compile and would silently
    // exchange names and models.
    const char* pModel;
};

// Order is meaning here: an entry inserted in the middle renumbers all that follow. With the size
// fixed at 198, an extra entry does not compile, while a missing one leaves null pointers at the
// end. Some runs are regular. Items 70 to 94 are five parts in five metals, so the gold large gear
// is 70 + 5 * 2 + 2 = 82; piston heads use the Piece5 models and arms Piece4. Items 29 to 46 are
// six moves of three entries, so the first Wemble_Stone_Throw is 29 + 3 * 5 = 44. DTS_TYPE entries
// sit at 161 plus their number, up to 197.
static const wemble_item_desc s_WembleItems[198] = {
    {"NONE", "Inst_CouragePoint_1.rgeom"}, // 0
    {"Coin", "Inst_SilverPenny.rgeom"}, // 1
    {"Stones", "stonepile.rgeom"}, // 2
    {"Ihavehadstones(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 3
    {"Health", "health.rgeom"}, // 4
    {"GreaterHealth", "mushroomMax.rgeom"}, // 5
    {"Vigor Health", "Inst_CouragePoint_1.rgeom"}, // 6
    {"CPTotal(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 7
    {"LevelingCP(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 8
    {"Courage", "Inst_CouragePoint_1.rgeom"}, // 9
    {"Courage1", "Inst_CouragePoint_1_enemy.rgeom"}, // 10
    {"Courage5", "Inst_CouragePoint_5.rgeom"}, // 11
    {"Courage10", "Inst_CouragePoint_10.rgeom"}, // 12
    {"Courage25", "Inst_CouragePoint_20.rgeom"}, // 13
    {"Courage50", "Inst_CouragePoint_50.rgeom"}, // 14
    {"Coin Bag", "CoinPickUp05.rgeom"}, // 15
    {"CoinBag5", "CoinPickUp05.rgeom"}, // 16
    {"CoinBag10", "coinbag.rgeom"}, // 17
    {"CoinBag25", "CoinPickUp25.rgeom"}, // 18
    {"CoinBag50", "CoinPickUp50.rgeom"}, // 19
    {"CoinBag100", "CoinPickUp100.rgeom"}, // 20
    {"Rock Bag", "Inst_CouragePoint_1.rgeom"}, // 21
    {"Med Bag,", "Inst_CouragePoint_1.rgeom"}, // 22
    {"Skeleton Key", "keyblack.rgeom"}, // 23
    {"CLevelSP(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 24
    {"ChestCount(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 25
    {"WembleLevel(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 26
    {"WembleIsPoisoned(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 27
    {"WemblePoisonTimer(DONOTUSE)", "Inst_CouragePoint_1.rgeom"}, // 28
    {"Wemble_Staff_Swing", "scroll.rgeom"}, // 29
    {"Wemble_Staff_Swing2", "scroll.rgeom"}, // 30
    {"Wemble_Staff_Swing3", "scroll.rgeom"}, // 31
    {"Wemble_Staff_Jump", "scroll.rgeom"}, // 32
    {"Wemble_Staff_Jump2", "scroll.rgeom"}, // 33
    {"Wemble_Staff_Jump3", "scroll.rgeom"}, // 34
    {"Wemble_Staff_AE_Jump", "scroll.rgeom"}, // 35
    {"Wemble_Staff_AE_Jump2", "scroll.rgeom"}, // 36
    {"Wemble_Staff_AE_Jump3", "scroll.rgeom"}, // 37
    {"Wemble_Glinder_Swing", "scroll.rgeom"}, // 38
    {"Wemble_Glinder_Swing2", "scroll.rgeom"}, // 39
    {"Wemble_Glinder_Swing3", "scroll.rgeom"}, // 40
    {"Wemble_Glinder_Jump", "scroll.rgeom"}, // 41
    {"Wemble_Glinder_Jump2", "scroll.rgeom"}, // 42
    {"Wemble_Glinder_Jump3", "scroll.rgeom"}, // 43
    {"Wemble_Stone_Throw", "scroll.rgeom"}, // 44
    {"Wemble_Stone_Throw2", "scroll.rgeom"}, // 45
    {"Wemble_Stone_Throw3", "scroll.rgeom"}, // 46
    {"Level Potion", "Inst_CouragePoint_1.rgeom"}, // 47
    {"Health Potion", "health_potion.rgeom"}, // 48
    {"Antidote", "antidote_potion.rgeom"}, // 49
    {"Water of Vigor", "vigor.rgeom"}, // 50
    {"Sword Glinder", "Inst_CouragePoint_1.rgeom"}, // 51
    {"The Ring", "Inst_CouragePoint_1.rgeom"}, // 52
    {"Staff", "Inst_CouragePoint_1.rgeom"}, // 53
    {"Explosive Stone", "ImbuedExplosion.rgeom"}, // 54
    {"Fire Stone", "ImbuedFire.rgeom"}, // 55
    {"Freeze Stone", "ImbuedFreeze.rgeom"}, // 56
    {"NotUsed Stone", "Inst_CouragePoint_1.rgeom"}, // 57
    {"NotUsed Stone", "Inst_CouragePoint_1.rgeom"}, // 58
    {"Troll Key", "Inst_UC_troll_lock_key.rgeom"}, // 59
    {"Morghast Crystal", "Inst_Cragpit_CrystalA.rgeom"}, // 60
    {"Burberry Leaves", "burrberry_static.rgeom"}, // 61
    {"Blue Urn", "Inst_Gloam_UrnA.rgeom"}, // 62
    {"Red Urn", "Inst_Gloam_UrnB.rgeom"}, // 63
    {"Yellow Urn", "Inst_Gloam_UrnC.rgeom"}, // 64
    {"TorchUnlit", "Inst_Gloam_Torch_Unlit.rgeom"}, // 65
    {"TorchLit", "Inst_CouragePoint_1.rgeom"}, // 66
    {"Bellows", "Inst_Gloam_bellow.rgeom"}, // 67
    {"SignetRing", "Inst_Gloam_SignetRing.rgeom"}, // 68
    {"OilCan", "Oil_Can.rgeom"}, // 69
    {"Iron Small Gear", "Inst_Puzzle_Piece1_Piece1_Iron.rgeom"}, // 70
    {"Silver Small Gear", "Inst_Puzzle_Piece1_Piece1_Silver.rgeom"}, // 71
    {"Gold Small Gear", "Inst_Puzzle_Piece1_Piece1_Gold.rgeom"}, // 72
    {"Copper Small Gear", "Inst_Puzzle_Piece1_Piece1_Copper.rgeom"}, // 73
    {"Matalic Small Gear", "Inst_Puzzle_Piece1_Piece1_Metallic.rgeom"}, // 74
    {"Iron Medium Gear", "Inst_Puzzle_Piece2_Piece2_Iron.rgeom"}, // 75
    {"Silver Medium Gear", "Inst_Puzzle_Piece2_Piece2_Silver.rgeom"}, // 76
    {"Gold Medium Gear", "Inst_Puzzle_Piece2_Piece2_Gold.rgeom"}, // 77
    {"Copper Medium Gear", "Inst_Puzzle_Piece2_Piece2_Copper.rgeom"}, // 78
    {"Matalic Medium Gear", "Inst_Puzzle_Piece2_Piece2_Metallic.rgeom"}, // 79
    {"Iron Large Gear", "Inst_Puzzle_Piece3_Piece3_Iron.rgeom"}, // 80
    {"Silver Large Gear", "Inst_Puzzle_Piece3_Piece3_Silver.rgeom"}, // 81
    {"Gold Large Gear", "Inst_Puzzle_Piece3_Piece3_Gold.rgeom"}, // 82
    {"Copper Large Gear", "Inst_Puzzle_Piece3_Piece3_Copper.rgeom"}, // 83
    {"Matalic Large Gear", "Inst_Puzzle_Piece3_Piece3_Metallic.rgeom"}, // 84
    {"Iron Piston Head", "Inst_Puzzle_Piece5_Piece5_Iron.rgeom"}, // 85
    {"Silver Piston Head", "Inst_Puzzle_Piece5_Piece5_Silver.rgeom"}, // 86
    {"Gold Piston Head", "Inst_Puzzle_Piece5_Piece5_Gold.rgeom"}, // 87
    {"Copper Piston Head", "Inst_Puzzle_Piece5_Piece5_Copper.rgeom"}, // 88
    {"Matalic Piston Head", "Inst_Puzzle_Piece5_Piece5_Metallic.rgeom"}, // 89
    {"Iron Piston Arm", "Inst_Puzzle_Piece4_Piece4_Iron.rgeom"}, // 90
    {"Silver Piston Arm", "Inst_Puzzle_Piece4_Piece4_Silver.rgeom"}, // 91
    {"Gold Piston Arm", "Inst_Puzzle_Piece4_Piece4_Gold.rgeom"}, // 92
    {"Copper Piston Arm", "Inst_Puzzle_Piece4_Piece4_Copper.rgeom"}, // 93
    {"Matalic Piston Arm", "Inst_Puzzle_Piece4_Piece4_Metallic.rgeom"}, // 94
    {"Wood Quest", "wood.rgeom"}, // 95
    {"Gondola Gold Key", "keygold.rgeom"}, // 96
    {"Gondola Silver Key", "keysilver.rgeom"}, // 97
    {"Old Elev Key", "keyblack.rgeom"}, // 98
    {"Jail Exit Key", "Inst_CouragePoint_1.rgeom"}, // 99
    {"Final Bridge Key", "Inst_CouragePoint_1.rgeom"}, // 100
    {"Gondola Gear1", "Inst_Glintfall_gearPickup.rgeom"}, // 101
    {"Gondola Gear2", "Inst_Glintfall_gearPickup2.rgeom"}, // 102
    {"Gondola Lever", "Inst_Glintfall_switch_pickup.rgeom"}, // 103
    {"Wart Stone", "wartstone.rgeom"}, // 104
    {"Goblet", "Inst_Vx_Goblet.rgeom"}, // 105
    {"Necklace", "Inst_Vx_Necklace.rgeom"}, // 106
    {"Ruby", "Inst_Vx_Ruby.rgeom"}, // 107
    {"Spears", "Inst_Vx_Spears.rgeom"}, // 108
    {"Tray", "Inst_Vx_Tray.rgeom"}, // 109
    {"Tea_Cakes", "TeaCakes.rgeom"}, // 110
    {"Tea_Cake_Ingredients", "TeaCakes.rgeom"}, // 111
    {"Shed_Key", "Inst_CouragePoint_1.rgeom"}, // 112
    {"Apple", "Inst_Qsted_Apple.rgeom"}, // 113
    {"Hammer", "hammer.rgeom"}, // 114
    {"Nails", "nails.rgeom"}, // 115
    {"Walking_Stick", "WalkingStick.rgeom"}, // 116
    {"Egg", "egg.rgeom"}, // 117
    {"Berry", "Berries.rgeom"}, // 118
    {"Wheat_Sack", "SackWheat.rgeom"}, // 119
    {"Sugar", "Sugar.rgeom"}, // 120
    {"Spice", "Spice.rgeom"}, // 121
    {"Flour", "SausagePU.rgeom"}, // 122
    {"Wheat", "wheat.rgeom"}, // 123
    {"Quilt", "QuiltPickUp.rgeom"}, // 124
    {"Sewing Needle", "needlePickUp.rgeom"}, // 125
    {"Elvish Opening Crystal 1", "OpeningCrystal_CrystalPed_PU.rgeom"}, // 126
    {"Elvish Opening Crystal 2", "OpeningCrystal_CrystalPed_PU.rgeom"}, // 127
    {"Elvish Opening Crystal 3", "OpeningCrystal_CrystalPed_PU.rgeom"}, // 128
    {"Elvish Opening Crystal 4", "OpeningCrystal_CrystalPed_blue_PU.rgeom"}, // 129
    {"Elvish Healing Potion", "TuskelsHealingDraught.rgeom"}, // 130
    {"Deep Cellar Key 1", "OublietteCrystal1_pu.rgeom"}, // 131
    {"Deep Cellar Key 2", "OublietteCrystal2_pu.rgeom"}, // 132
    {"Deep Cellar Key 3", "OublietteCrystal3_pu.rgeom"}, // 133
    {"Deep Cellar Key 4", "OublietteCrystal4_pu.rgeom"}, // 134
    {"Cavern Crystal", "whisp_crystal.rgeom"}, // 135
    {"Pallidine", "herb1.rgeom"}, // 136
    {"Willowweed", "herb2.rgeom"}, // 137
    {"Spidersbane", "herb3.rgeom"}, // 138
    {"Web Potion", "WebPotion.rgeom"}, // 139
    {"Belt", "Gear_belt.rgeom"}, // 140
    {"Chain", "cinder_crg_chain.rgeom"}, // 141
    {"Treasury Key Mold", "Vesperine_keymold01.rgeom"}, // 142
    {"Throne Key Mold 1", "Throne_keymold01.rgeom"}, // 143
    {"Throne Key Mold 2", "Throne_keymold02.rgeom"}, // 144
    {"Treasury Key", "Vesperine_key01.rgeom"}, // 145
    {"Throne Key 1", "Throne_key01.rgeom"}, // 146
    {"Throne Key 2", "Throne_key02.rgeom"}, // 147
    {"Vesperine", "vesperine.rgeom"}, // 148
    {"City Warehouse Key", "FP_KeyPU.rgeom"}, // 149
    {"Dusk Bolt", "Inst_Fennport_DuskBolt.rgeom"}, // 150
    {"Trevic's Golden Dagger", "Inst_FP_TrevicsGoldenDagger.rgeom"}, // 151
    {"Black Wine Bottle", "Inst_FP_WP_BlackPU.rgeom"}, // 152
    {"Blue Wine Bottle", "Inst_FP_WP_BluePU.rgeom"}, // 153
    {"Purple Wine Bottle", "Inst_FP_WP_PurplePU.rgeom"}, // 154
    {"Red Wine Bottle", "Inst_FP_WP_RedPU.rgeom"}, // 155
    {"Yellow Wine Bottle", "Inst_FP_WP_YellowPU.rgeom"}, // 156
    {"Orvast's Message", "Scroll2.rgeom"}, // 157
    {"Healing Draught", "vigor.rgeom"}, // 158
    {"TrollKey2", "Troll_Key_Model.rgeom"}, // 159
    {"Ladder Switch Lever", "Inst_Glintfall_switch_pickup.rgeom"}, // 160
    {"Teldan Key", "keyblack.rgeom"}, // 161
    {"DTS_TYPE1", "bla.rgeom"}, // 162
    {"DTS_TYPE2", "bla.rgeom"}, // 163
    {"DTS_TYPE3", "bla.rgeom"}, // 164
    {"DTS_TYPE4", "bla.rgeom"}, // 165
    {"DTS_TYPE5", "bla.rgeom"}, // 166
    {"DTS_TYPE6", "bla.rgeom"}, // 167
    {"DTS_TYPE7", "bla.rgeom"}, // 168
    {"DTS_TYPE8", "bla.rgeom"}, // 169
    {"DTS_TYPE9", "bla.rgeom"}, // 170
    {"DTS_TYPE10", "bla.rgeom"}, // 171
    {"DTS_TYPE11", "bla.rgeom"}, // 172
    {"DTS_TYPE12", "bla.rgeom"}, // 173
    {"DTS_TYPE13", "bla.rgeom"}, // 174
    {"DTS_TYPE14", "bla.rgeom"}, // 175
    {"DTS_TYPE15", "bla.rgeom"}, // 176
    {"DTS_TYPE16", "bla.rgeom"}, // 177
    {"DTS_TYPE17", "bla.rgeom"}, // 178
    {"DTS_TYPE18", "bla.rgeom"}, // 179
    {"DTS_TYPE19", "bla.rgeom"}, // 180
    {"DTS_TYPE20", "bla.rgeom"}, // 181
    {"DTS_TYPE21", "bla.rgeom"}, // 182
    {"DTS_TYPE22", "bla.rgeom"}, // 183
    {"DTS_TYPE23", "bla.rgeom"}, // 184
    {"DTS_TYPE24", "bla.rgeom"}, // 185
    {"DTS_TYPE25", "bla.rgeom"}, // 186
    {"DTS_TYPE26", "bla.rgeom"}, // 187
    {"DTS_TYPE27", "bla.rgeom"}, // 188
    {"DTS_TYPE28", "bla.rgeom"}, // 189
    {"DTS_TYPE29", "bla.rgeom"}, // 190
    {"DTS_TYPE30", "bla.rgeom"}, // 191
    {"DTS_TYPE31", "bla.rgeom"}, // 192
    {"DTS_TYPE32", "bla.rgeom"}, // 193
    {"DTS_TYPE33", "bla.rgeom"}, // 194
    {"DTS_TYPE34", "bla.rgeom"}, // 195
    {"DTS_TYPE35", "bla.rgeom"}, // 196
    {"DTS_TYPE36", "bla.rgeom"}, // 197
};

// Sample part "texts": the words the game's screens and chapters show that
// no other part writes, in English and French: the pause pages' cells and
// legends, the quick tips, the pickups' notices, the screens' titles, the
// chapters' prompts, the quest items' and statistics' names (all added to the
// "ui" string tables, replacing an entry of the same key), and every
// chapter's quest log files: the quest id lists (typed text) with their title
// and description string tables.
//
// A text names a player's key through a tag the font replaces by the key
// bound to that control ("<b>" use, "<a>" jump, "<A>" attack, "<y>" lock on,
// "<l>" the stones, "<i>" the inventory, "<t>" the skeleton key, "<L>"
// sneak, "<R>" the first-person look, "<S>" Return), so a rebound key reads
// right.
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "sample_part.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;

// Key, English, French.
struct sample_text
{
    // Stored as spelled here, blanks and odd spellings included. "Matalic Small Gear" is such a
    // key, while the player reads "Small Steel Gear", so a key corrected to look right would file
    // the text under another name than the one it is looked up by.
    const char* pKey;
    // Taken for the "ENG" folder. The text is UTF-8 and is turned into UTF-16 by texts_U16 as the
    // table is built; a "\n" inside a prompt goes into the table as a line break.
    const char* pEng;
    // Taken for the "FRE" folder. The accented letters are several bytes long in UTF-8, so this
    // source has to be saved and compiled as UTF-8 or the conversion gets wrong bytes. The two
    // languages of a row name the same key tags: a tag changed in one has to be changed in the
    // other.
    const char* pFre;
};

// Amounts in these texts are plain words, not values read from the game: the bags' 10, 20 and 30
// stones, the potion's 24 points. Whoever changes such an amount in the game has to change both
// languages here by hand. The same goes for keys written out without a tag, such as "Caps Lock" or
// "A and D" in the quick tips.
const sample_text s_ScreenTexts[] = {
    // The quest log: the legend between the list and the description, and
    // its hidden exit button (the inventory's likewise).
    {"IDS_QUESTLOG_LEDG_INFO", "<Q> Main quest    <P> Side quest    <X> Finished",
     "<Q> Quête principale    <P> Quête secondaire    <X> Terminée"},
    {"IDS_QUESTLOG_EXIT", "Back", "Retour"},
    {"IDS_INVENTORY_EXIT", "Back", "Retour"},
    // The inventory's cells.
    {"IDS_TOTAL_SILVER_PENNIES", "Silver pennies: spend them at the vendor between chapters.",
     "Sous d'argent : dépensez-les chez le marchand entre les chapitres."},
    {"IDS_TOTAL_COURAGE_POINTS", "Courage points: gather them and you grow stronger.",
     "Points de courage : amassez-les pour devenir plus fort."},
    {"IDS_SKELETEON_INFO", "Skeleton keys: at a locked chest press <t> to open it without picking the lock.",
     "Passe-partout : devant un coffre fermé, appuyez sur <t> pour l'ouvrir sans crocheter."},
    {"IDS_STAFF_ATTACK_1", "Staff, first skill: press <A> to strike.", "Bâton, premier talent : <A> pour frapper."},
    {"IDS_STAFF_ATTACK_2", "Staff, second skill: press <A> twice for two blows in a row.",
     "Bâton, deuxième talent : <A> deux fois pour deux coups de suite."},
    {"IDS_STAFF_ATTACK_3", "Staff, third skill: press <A> three times for three blows in a row.",
     "Bâton, troisième talent : <A> trois fois pour trois coups de suite."},
    {"IDS_STAFF_JUMP_1", "Staff leap, first skill: jump with <a>, then strike with <A> as you come down.",
     "Bond au bâton, premier talent : sautez avec <a>, puis frappez avec <A> en retombant."},
    {"IDS_STAFF_JUMP_2", "Staff leap, second skill: the blow from the air hits harder.",
     "Bond au bâton, deuxième talent : le coup porté en l'air frappe plus fort."},
    {"IDS_STAFF_JUMP_3", "Staff leap, third skill: the blow from the air hits hardest of all.",
     "Bond au bâton, troisième talent : le coup porté en l'air frappe le plus fort."},
    {"IDS_GLINDER_ATTACK_1", "Sword, first skill: press <A> to strike.", "Épée, premier talent : <A> pour frapper."},
    {"IDS_GLINDER_ATTACK_2", "Sword, second skill: press <A> twice for two blows in a row.",
     "Épée, deuxième talent : <A> deux fois pour deux coups de suite."},
    {"IDS_GLINDER_ATTACK_3", "Sword, third skill: press <A> three times for three blows in a row.",
     "Épée, troisième talent : <A> trois fois pour trois coups de suite."},
    {"IDS_GLINDER_JUMP_1", "Sword leap, first skill: jump with <a>, then strike with <A> as you come down.",
     "Bond à l'épée, premier talent : sautez avec <a>, puis frappez avec <A> en retombant."},
    {"IDS_GLINDER_JUMP_2", "Sword leap, second skill: the blow from the air hits harder.",
     "Bond à l'épée, deuxième talent : le coup porté en l'air frappe plus fort."},
    {"IDS_GLINDER_JUMP_3", "Sword leap, third skill: the blow from the air hits hardest of all.",
     "Bond à l'épée, troisième talent : le coup porté en l'air frappe le plus fort."},
    {"IDS_ROCK_THROW_1", "Stones, first skill: take them with <l> and throw with <A>.",
     "Pierres, premier talent : prenez-les avec <l> et lancez avec <A>."},
    {"IDS_ROCK_THROW_2", "Stones, second skill: your stones fly farther.",
     "Pierres, deuxième talent : vos pierres vont plus loin."},
    {"IDS_ROCK_THROW_3", "Stones, third skill: your stones fly farthest and hit hardest.",
     "Pierres, troisième talent : vos pierres vont le plus loin et frappent le plus fort."},
    {"IDS_SMALL_ROCK_BAG_INFO", "Small stone bag: holds 10 stones.", "Petit sac de pierres : 10 pierres."},
    {"IDS_MEDIUM_ROCK_BAG_INFO", "Medium stone bag: holds 20 stones.", "Sac de pierres moyen : 20 pierres."},
    {"IDS_LARGE_ROCK_BAG_INFO", "Large stone bag: holds 30 stones.", "Grand sac de pierres : 30 pierres."},
    {"IDS_SMALL_MED_BAG_INFO", "Small medicine bag: 5 health potions, 5 antidotes and 1 water of vigor.",
     "Petite trousse : 5 potions de santé, 5 antidotes et 1 eau de vigueur."},
    {"IDS_MEDIUM_MED_BAG_INFO", "Medium medicine bag: 10 health potions, 10 antidotes and 2 waters of vigor.",
     "Trousse moyenne : 10 potions de santé, 10 antidotes et 2 eaux de vigueur."},
    {"IDS_LARGE_MED_BAG_INFO", "Large medicine bag: 15 health potions, 15 antidotes and 3 waters of vigor.",
     "Grande trousse : 15 potions de santé, 15 antidotes et 3 eaux de vigueur."},
    // The quick tips, in their order.
    {"IDS_QUICK_TIP_TARGETING",
     "Press <y> to lock on to a foe, and again to let go: you face him as you fight and move round him.",
     "Appuyez sur <y> pour viser un ennemi, et à nouveau pour le lâcher : vous lui faites face en combattant et en "
     "tournant autour."},
    {"IDS_QUICK_TIP_LOCK_PICK",
     "A locked chest opens the lock-pick page: press <b> while each moving part is over green. <t> spends a "
     "skeleton key instead.",
     "Un coffre fermé ouvre la page du crochetage : appuyez sur <b> quand chaque pièce mobile passe sur le vert. "
     "<t> utilise un passe-partout."},
    {"IDS_QUICK_TIP_STONES",
     "Press <l> to take your stones and <A> to throw one. Hold <R> to aim from your own eyes.",
     "Appuyez sur <l> pour prendre vos pierres et sur <A> pour en lancer une. Maintenez <R> pour viser en vue "
     "subjective."},
    {"IDS_QUICK_TIP_SNEAK", "Hold <L> to sneak: foes hear you less and may not notice you at all.",
     "Maintenez <L> pour avancer en douce : les ennemis vous entendent moins, voire pas du tout."},
    {"IDS_QUICK_TIP_VAULT", "Jump with <a> toward a ledge to catch it, then press <a> again to climb up.",
     "Sautez avec <a> vers un rebord pour vous y accrocher, puis appuyez de nouveau sur <a> pour grimper."},
    {"IDS_QUICK_TIP_POWER_UPS",
     "Courage points make you stronger. Silver pennies buy potions, keys and bigger bags from the vendor "
     "between chapters.",
     "Les points de courage vous rendent plus fort. Les sous d'argent achètent potions, clés et sacs plus "
     "grands chez le marchand entre les chapitres."},
    {"IDS_QUICK_TIP_MOVE", "Run with the arrow keys or W and S, step aside with A and D, and hold Caps Lock to walk.",
     "Courez avec les flèches ou W et S, faites un pas de côté avec A et D, et maintenez Verr. Maj pour marcher."},
    {"IDS_QUICK_TIP_INVENTORY",
     "Press <i> for the inventory: the keypad moves its cursor and <S> drinks the potion under it.",
     "Appuyez sur <i> pour l'inventaire : le pavé numérique déplace le curseur et <S> boit la potion choisie."},
    {"IDS_QUICK_TIP_DEFENSE", "Lock on with <y> and step aside with A and D to slip past a foe's blows.",
     "Visez avec <y> et faites un pas de côté avec A et D pour esquiver les coups d'un ennemi."},
    // The pickups' first notices.
    {"IDS_HEALTH_POTION_ACQUIRED", "A health potion! It heals 24 points: drink it from the inventory (<i>).",
     "Une potion de santé ! Elle rend 24 points : buvez-la depuis l'inventaire (<i>)."},
    {"IDS_ANTIDOTE_POTION_ACQUIRED", "An antidote! It cures poison: drink it from the inventory (<i>).",
     "Un antidote ! Il guérit le poison : buvez-le depuis l'inventaire (<i>)."},
    {"IDS_WATER_POTION_ACQUIRED", "Water of vigor! When you fall, it brings you back with full health.",
     "De l'eau de vigueur ! Quand vous tombez, elle vous relève en pleine santé."},
    {"IDS_EXPLOD_ROCKS_ACQUIRED", "Exploding stones! Throw one and it bursts where it lands.",
     "Des pierres explosives ! Lancez-en une, elle éclate là où elle tombe."},
    {"IDS_FIRE_ROCKS_ACQUIRED", "Fire stones! They set alight what they strike.",
     "Des pierres de feu ! Elles enflamment ce qu'elles touchent."},
    {"IDS_FREEZE_ROCKS_ACQUIRED", "Freeze stones! They freeze what they strike.",
     "Des pierres de glace ! Elles gèlent ce qu'elles touchent."},
    // The screens' titles.
    {"IDS_FE_OPTIONS_VIDEO_SCREEN", "Video", "Vidéo"},
    {"IDS_LOAD_GAME_PC_SCREEN", "Load Game", "Charger une partie"},
    {"IDS_OUTRO_SCREEN", "Thanks for Playing", "Merci d'avoir joué"},
    {"IDS_PERFORMANCE_PC_SCREEN", "Performance", "Performances"},
    {"IDS_QUICK_TIPS_DLG", "Quick Tips", "Astuces"},
    {"IDS_TEXT_BOX_SCREEN", "Message", "Message"},
    // The vendor's lines before the cursor rests on any goods, and its purse
    // line before the first count.
    {"IDS_MED_CHEST_UPG_1", "A bigger medicine bag", "Une trousse plus grande"},
    {"IDS_PRESS_B_TO_CONT", "Escape: leave", "Échap : partir"},
    // The chapters' prompts. The mine cart's rider swings with use; the
    // floating-block puzzle moves with the forward, back and step keys,
    // takes a block with use, and Escape steps back out of it.
    {"IDS_IN_CART", "<b>: start the cart\n<a>: get out", "<b> : partir\n<a> : descendre"},
    {"IDS_IN_CART MOVEING", "<b>: swing at the levers", "<b> : frapper les leviers"},
    // The valve boards: the forward and back keys and A, D move the cursor,
    // the left and right arrows turn the pipe, use leaves.
    {"IDS_CINDER_WATER_CTRL", "Up/Down, A/D: move\nLeft/Right: turn\n<b>: leave",
     "Haut/Bas, A/D : aller\nGauche/Droite : tourner\n<b> : quitter"},
    {"IDS_FENNPORT_PUZ_CTRL_1", "Up/Down, A/D: second block\n<b>: swap them\nEscape: cancel",
     "Haut/Bas, A/D : second bloc\n<b> : échanger\nÉchap : annuler"},
    {"IDS_FENNPORT_PUZ_CTRL_2", "Up/Down, A/D: move\n<b>: pick a block\nEscape: leave",
     "Haut/Bas, A/D : déplacer\n<b> : choisir un bloc\nÉchap : quitter"},
};

// The quest items' names as the quest log and the quest-item pop-up show
// them, by the inventory's item name (the key).
const sample_text s_QuestItems[] = {
    {"Troll Key", "Troll Key", "Clé des trolls"},
    {"Morghast Crystal", "Morghast Crystal", "Cristal de Morghast"},
    {"Burberry Leaves", "Burberry Leaves", "Feuilles de baie"},
    {"Blue Urn", "Blue Urn", "Urne bleue"},
    {"Red Urn", "Red Urn", "Urne rouge"},
    {"Yellow Urn", "Yellow Urn", "Urne jaune"},
    {"TorchUnlit", "Unlit Torch", "Torche éteinte"},
    {"TorchLit", "Lit Torch", "Torche allumée"},
    {"Bellows", "Bellows", "Soufflet"},
    {"SignetRing", "Signet Ring", "Chevalière"},
    {"OilCan", "Oil Can", "Burette d'huile"},
    {"Iron Small Gear", "Small Iron Gear", "Petit engrenage de fer"},
    {"Silver Small Gear", "Small Silver Gear", "Petit engrenage d'argent"},
    {"Gold Small Gear", "Small Gold Gear", "Petit engrenage d'or"},
    {"Copper Small Gear", "Small Copper Gear", "Petit engrenage de cuivre"},
    {"Matalic Small Gear", "Small Steel Gear", "Petit engrenage d'acier"},
    {"Iron Medium Gear", "Iron Gear", "Engrenage de fer"},
    {"Silver Medium Gear", "Silver Gear", "Engrenage d'argent"},
    {"Gold Medium Gear", "Gold Gear", "Engrenage d'or"},
    {"Copper Medium Gear", "Copper Gear", "Engrenage de cuivre"},
    {"Matalic Medium Gear", "Steel Gear", "Engrenage d'acier"},
    {"Iron Large Gear", "Large Iron Gear", "Grand engrenage de fer"},
    {"Silver Large Gear", "Large Silver Gear", "Grand engrenage d'argent"},
    {"Gold Large Gear", "Large Gold Gear", "Grand engrenage d'or"},
    {"Copper Large Gear", "Large Copper Gear", "Grand engrenage de cuivre"},
    {"Matalic Large Gear", "Large Steel Gear", "Grand engrenage d'acier"},
    {"Iron Piston Head", "Iron Piston Head", "Tête de piston en fer"},
    {"Silver Piston Head", "Silver Piston Head", "Tête de piston en argent"},
    {"Gold Piston Head", "Gold Piston Head", "Tête de piston en or"},
    {"Copper Piston Head", "Copper Piston Head", "Tête de piston en cuivre"},
    {"Matalic Piston Head", "Steel Piston Head", "Tête de piston en acier"},
    {"Iron Piston Arm", "Iron Piston Arm", "Bielle en fer"},
    {"Silver Piston Arm", "Silver Piston Arm", "Bielle en argent"},
    {"Gold Piston Arm", "Gold Piston Arm", "Bielle en or"},
    {"Copper Piston Arm", "Copper Piston Arm", "Bielle en cuivre"},
    {"Matalic Piston Arm", "Steel Piston Arm", "Bielle en acier"},
    {"Wood Quest", "Firewood", "Bois de chauffage"},
    {"Gondola Gold Key", "Gondola Gold Key", "Clé d'or de la nacelle"},
    {"Gondola Silver Key", "Gondola Silver Key", "Clé d'argent de la nacelle"},
    {"Old Elev Key", "Old Lift Key", "Vieille clé du monte-charge"},
    {"Jail Exit Key", "Jail Key", "Clé de la prison"},
    {"Final Bridge Key", "Bridge Key", "Clé du pont"},
    {"Gondola Gear1", "Gondola Gear", "Engrenage de la nacelle"},
    {"Gondola Gear2", "Second Gondola Gear", "Second engrenage de la nacelle"},
    {"Gondola Lever", "Gondola Lever", "Levier de la nacelle"},
    {"Wart Stone", "Wart Stone", "Pierre à verrues"},
    {"Goblet", "Goblet", "Gobelet"},
    {"Necklace", "Necklace", "Collier"},
    {"Ruby", "Ruby", "Rubis"},
    {"Spears", "Spears", "Lances"},
    {"Tray", "Tray", "Plateau"},
    {"Tea_Cakes", "Tea Cakes", "Petits gâteaux"},
    {"Tea_Cake_Ingredients", "Tea Cake Makings", "Ingrédients des gâteaux"},
    {"Shed_Key", "Shed Key", "Clé de la remise"},
    {"Apple", "Apple", "Pomme"},
    {"Hammer", "Hammer", "Marteau"},
    {"Nails", "Nails", "Clous"},
    {"Egg", "Egg", "Oeuf"},
    {"Berry", "Berries", "Baies"},
    {"Wheat_Sack", "Sack of Wheat", "Sac de blé"},
    {"Sugar", "Sugar", "Sucre"},
    {"Spice", "Spice", "Épices"},
    {"Flour", "Flour", "Farine"},
    {"Wheat", "Wheat", "Blé"},
    {"Quilt", "Quilt", "Courtepointe"},
    {"Sewing Needle", "Sewing Needle", "Aiguille à coudre"},
    {"Elvish Opening Crystal 1", "Elven Opening Crystal 1", "Cristal d'ouverture elfique 1"},
    {"Elvish Opening Crystal 2", "Elven Opening Crystal 2", "Cristal d'ouverture elfique 2"},
    {"Elvish Opening Crystal 3", "Elven Opening Crystal 3", "Cristal d'ouverture elfique 3"},
    {"Elvish Opening Crystal 4", "Elven Opening Crystal 4", "Cristal d'ouverture elfique 4"},
    {"Elvish Healing Potion", "Elven Healing Potion", "Potion de soin elfique"},
    {"Deep Cellar Key 1", "Deep Cellar Key 1", "Clé de la cave profonde 1"},
    {"Deep Cellar Key 2", "Deep Cellar Key 2", "Clé de la cave profonde 2"},
    {"Deep Cellar Key 3", "Deep Cellar Key 3", "Clé de la cave profonde 3"},
    {"Deep Cellar Key 4", "Deep Cellar Key 4", "Clé de la cave profonde 4"},
    {"Cavern Crystal", "Cavern Crystal", "Cristal des cavernes"},
    {"Pallidine", "Pallidine", "Pallidine"},
    {"Willowweed", "Willowweed", "Herbe-de-saule"},
    {"Spidersbane", "Spidersbane", "Mort-aux-araignées"},
    {"Web Potion", "Web Potion", "Potion de toile"},
    {"Belt", "Drive Belt", "Courroie"},
    {"Chain", "Chain", "Chaîne"},
    {"Treasury Key Mold", "Treasury Key Mold", "Moule de la clé du trésor"},
    {"Throne Key Mold 1", "Throne Key Mold 1", "Moule de la clé du trône 1"},
    {"Throne Key Mold 2", "Throne Key Mold 2", "Moule de la clé du trône 2"},
    {"Treasury Key", "Treasury Key", "Clé du trésor"},
    {"Throne Key 1", "Throne Key 1", "Clé du trône 1"},
    {"Throne Key 2", "Throne Key 2", "Clé du trône 2"},
    {"Vesperine", "Vesperine", "Vespérine"},
    {"City Warehouse Key", "Warehouse Key", "Clé de l'entrepôt"},
    {"Dusk Bolt", "Dusk Bolt", "Carreau du crépuscule"},
    {"Trevic's Golden Dagger", "Trevic's Golden Dagger", "Dague d'or de Trevic"},
    {"Black Wine Bottle", "Black Wine Bottle", "Bouteille de vin noire"},
    {"Blue Wine Bottle", "Blue Wine Bottle", "Bouteille de vin bleue"},
    {"Purple Wine Bottle", "Purple Wine Bottle", "Bouteille de vin violette"},
    {"Red Wine Bottle", "Red Wine Bottle", "Bouteille de vin rouge"},
    {"Yellow Wine Bottle", "Yellow Wine Bottle", "Bouteille de vin jaune"},
    {"Orvast's Message", "Orvast's Message", "Message d'Orvast"},
    {"Healing Draught", "Healing Draught", "Breuvage de soin"},
    {"TrollKey2", "Second Troll Key", "Seconde clé des trolls"},
    {"Ladder Switch Lever", "Ladder Lever", "Levier de l'échelle"},
    {"Teldan Key", "Teldan's Key", "Clé de Teldan"},
};

// The statistics counters the pause summary's hidden view lists that no
// other part names (the others are the sample builder's menus).
const sample_text s_Statistics[] = {
    {"DTS_TYPE2", "Jumps", "Sauts"},
    {"DTS_TYPE5", "Ledges caught", "Rebords attrapés"},
    {"DTS_TYPE7", "Hard landings", "Chutes lourdes"},
    {"DTS_TYPE8", "Pole vaults", "Sauts à la perche"},
    {"DTS_TYPE15", "Walls climbed", "Murs escaladés"},
    {"DTS_TYPE16", "Metres by mine cart", "Mètres en wagonnet"},
    {"DTS_TYPE18", "Foes felled by the sword", "Ennemis vaincus à l'épée"},
    {"DTS_TYPE19", "Foes felled by the staff", "Ennemis vaincus au bâton"},
    {"DTS_TYPE20", "Foes felled by other means", "Ennemis vaincus autrement"},
    {"DTS_TYPE21", "Secrets found", "Secrets découverts"},
};

// One quest: its id, then title and description in English and French.
struct sample_quest
{
    // Used as it stands for the title and with "_DESC" added for the description, so one id serves
    // both tables. The number in it has to rise down the list and keep its leading zero: as text
    // "Q_10" sorts before "Q_9" but after "Q_09", and the tables rely on that sorting.
    const char* pId;
    // English title, written to the "_QuestNames" table of the "ENG" folder.
    const char* pTitle;
    // English description, written to the "_QuestDesc" table of the "ENG" folder.
    const char* pDesc;
    // The order is both English texts, then both French ones, not title beside title. The five
    // members share one type, so the compiler accepts a row with two texts swapped and the mistake
    // shows up just in the tables.
    const char* pTitleFre;
    // French description, for the "_QuestDesc" table of the "FRE" folder.
    const char* pDescFre;
};

// The first chapter's list, which the dream (chapter 0), the sample level
// "Hamlet" (as the first chapter) and the second and sixth chapters read: the
// hamlet's quests, enough more to scroll the quest log's five lines, and the
// dream's own "Wake Up". The forest's sixth quest ends its chapter.
const sample_quest s_SharedQuests[] = {
    {"Q_01_FIND_THE_HAMMER", "The Lost Hammer", "Find the smith's hammer somewhere in the hamlet.",
     "Le marteau perdu", "Retrouvez le marteau du forgeron quelque part dans le hameau."},
    {"Q_02_MEET_THE_MAYOR", "A Word with the Mayor", "The mayor waits by the well.", "Un mot avec le maire",
     "Le maire attend près du puits."},
    {"Q_03_CROSS_THE_ROOM", "Stretch Your Legs", "Walk to the far side of the room.", "Dégourdissez-vous les jambes",
     "Marchez jusqu'à l'autre bout de la salle."},
    {"Q_04_GATHER_STONES", "A Pocket of Stones", "Pick up the stones behind the start.", "Des pierres plein les poches",
     "Ramassez les pierres derrière le départ."},
    {"Q_05_SAVE_THE_GAME", "Mind the Pedestal", "Save your game at a pedestal.", "Pensez au piédestal",
     "Sauvegardez votre partie à un piédestal."},
    {"Q_06_DRINK_A_POTION", "Bottoms Up", "Drink a potion from the inventory.", "Cul sec",
     "Buvez une potion depuis l'inventaire."},
    {"Q_07_FIND_THE_CRYSTAL", "The Dream Crystal", "Lay the crystal on the altar.", "Le cristal du rêve",
     "Déposez le cristal sur l'autel."},
    {"Q_08_WAKE_UP", "Wake Up", "Walk on ahead to wake from the dream.", "Réveillez-vous",
     "Avancez tout droit pour sortir du rêve."},
};

// Ids are sorted within one chapter's table, so they need to rise inside this array but not
// against the other arrays. The part that decides the order here is the "01" and "02" after
// "Q_02A_".
const sample_quest s_CragpitQuests[] = {
    {"Q_02A_01_TROLL_KEY", "The Trolls' Key", "The trolls hid the key to their cave: find it and open the lock.",
     "La clé des trolls", "Les trolls ont caché la clé de leur grotte : trouvez-la et ouvrez la serrure."},
    {"Q_02A_02_OUT_OF_THE_PIT", "Out of the Pit", "Climb out of the crag pit.", "Hors du gouffre",
     "Sortez du gouffre."},
};
const sample_quest s_UpcliffQuests[] = {
    {"Q_04_01_OVER_THE_PASS", "Over the Pass", "Cross the mountain pass to the far side.", "Par le col",
     "Franchissez le col jusqu'à l'autre versant."},
    {"Q_04_02_MIND_THE_ROCKS", "Mind the Rocks", "Keep clear of the falling rocks.", "Gare aux rochers",
     "Tenez-vous loin des chutes de pierres."},
};
// A row's position is the quest's index in the chapter's files, so swapping two rows takes
// swapping their numbers too.
const sample_quest s_GlintfallQuests[] = {
    {"Q_05_01_RIDE_THE_CART", "The Mine Cart", "Ride the mine cart through the mine.", "Le wagonnet",
     "Traversez la mine en wagonnet."},
    {"Q_05_02_THROW_THE_LEVERS", "Switch the Tracks", "Swing at the levers from the cart to change the way.",
     "Aiguillages", "Frappez les leviers depuis le wagonnet pour changer de voie."},
};
const sample_quest s_CasksQuests[] = {
    {"Q_07_01_DOWN_THE_RIVER", "Down the River", "Ride the casks down the river.", "Au fil de l'eau",
     "Descendez la rivière sur les tonneaux."},
    {"Q_07_02_THE_BUTLER", "The Elf Butler", "Find the elf butler.", "Le majordome elfe",
     "Trouvez le majordome elfe."},
};
// With four rows, texts_Quests gives this list a Count of 4: the id list's header announces 4
// rows, and both the title table and the description table get 4 entries.
const sample_quest s_FennportQuests[] = {
    {"Q_08_01_FOLLOW_MOSSIK", "Follow Mossik", "Keep close to Mossik and his torch.", "Suivez Mossik",
     "Restez près de Mossik et de sa torche."},
    {"Q_08_02_THE_PLATES", "The Weighted Plates", "Weigh down the plates to open the doors.", "Les plaques",
     "Lestez les plaques pour ouvrir les portes."},
    {"Q_08_03_FLOATING_BLOCKS", "The Floating Blocks", "Pull the lever and swap the floating blocks.",
     "Les blocs flottants", "Tirez le levier et échangez les blocs flottants."},
    {"Q_08_04_GAS_TRAP", "The Gas Trap", "Find the switch that stops the gas.", "Le piège à gaz",
     "Trouvez l'interrupteur qui coupe le gaz."},
};
// A list of one quest is valid: N is deduced as 1 and the files hold a single row. An empty list
// cannot be written this way, since C++ has no arrays of length zero.
const sample_quest s_VarnoxQuests[] = {
    {"Q_09_01_THE_HOARD", "The Dragon's Hoard", "Creep past the sleeping dragon.", "Le trésor du dragon",
     "Passez sans bruit près du dragon endormi."},
};
// A new quest goes last, as "Q_10_04_...". One put in the middle needs the later ids renumbered,
// or the sorted tables no longer line up with the id list.
const sample_quest s_CinderCragQuests[] = {
    {"Q_10_01_THE_CANALS", "Fill the Canals", "Turn the valve boards' pipes until the water reaches the canals.",
     "Remplir les canaux", "Tournez les tuyaux des vannes jusqu'à ce que l'eau atteigne les canaux."},
    {"Q_10_02_THE_FORGE", "The Forge", "Forge the keys at the mountain's forge.", "La forge",
     "Forgez les clés à la forge de la montagne."},
    {"Q_10_03_THE_TREASURY", "The Treasury", "Open the treasury with its key.", "Le trésor",
     "Ouvrez la salle du trésor avec sa clé."},
};
// The titles here hold no number or key tag, so the order of the chapter's quests comes from the
// ids alone, "Q_11_01" before "Q_11_02".
const sample_quest s_StormBreakQuests[] = {
    {"Q_11_01_SILENCE_THE_CATAPULTS", "Silence the Catapults",
     "Cut down the goblins working the catapults, then turn a catapult with its lever.", "Faire taire les catapultes",
     "Abattez les gobelins qui servent les catapultes, puis tournez une catapulte avec son levier."},
    {"Q_11_02_BREAK_THE_WALL", "Break the Wall", "Send a barrel into the wall the war goblins guard.", "Briser le mur",
     "Envoyez un tonneau dans le mur que gardent les gobelins."},
};

// Ties a chapter's file stem to the list it gets. The pointers own nothing: they refer to string
// literals and to the static arrays above, which outlive any object of this type. Several chapters
// may therefore point to one list.
struct sample_quest_file
{
    const char* pStem; // the chapter's file stem, as the quest log reads it
    const sample_quest* pQuests;
    size_t Count;
};

// Taking the array by reference lets the compiler deduce N, so the count follows the list when a
// row is added or removed. A plain pointer does not compile here, which keeps a list from being
// passed without its length.
template <size_t N> sample_quest_file texts_Quests(const char* pStem, const sample_quest (&Quests)[N])
{
    return {pStem, Quests, N};
}

// Brings a UTF-8 literal into the form the string table entries hold. "Épée" is 6 bytes in UTF-8,
// two for each accented letter, and becomes 4 UTF-16 units.
std::u16string texts_U16(const char* pText)
{
    std::u16string Out;
    tool_Utf8ToUtf16(pText, Out);
    return Out;
}

// A chapter's four quest files in one language's folder: the id lists
// ("Strings" tables of "StringID" rows) and the title and description tables.
bool texts_WriteQuests(const fs::path& Dir, const sample_quest_file& F, bool bFre)
{
    // The first pass writes the titles, the second the descriptions, and each makes an ".info" id
    // list and a ".bin" text table: four files. A failure returns at once and leaves on disk what
    // was written before it.
    for (const bool bNames : {true, false})
    {
        // For the stem "CH_09_Varnox" this gives "CH_09_Varnox_QuestNames", then
        // "CH_09_Varnox_QuestDesc". The id list and the text table of a pass differ in their
        // extension alone, so both are built from this one string.
        const std::string Stem = std::string(F.pStem) + (bNames ? "_QuestNames" : "_QuestDesc");
        // Made anew in each pass, so the error count read further down speaks for this pass's file
        // and not for the one before.
        text_out Out;
        // Kept in a variable because the path is needed three times: to open the file and in the
        // two failure messages about it.
        const std::string Info = (Dir / (Stem + ".info")).string();
        if (!Out.OpenFile(Info.c_str()))
            return sample_PartFail("cannot write " + Info);
        // The number of rows is announced before any row is written, so it has to equal the number
        // of AddEndLine calls below. Both come from F.Count: 8 for the shared list, with eight
        // turns of the loop.
        Out.AddHeader("Strings", static_cast<s32>(F.Count));
        // Declared inside the pass, so the description table starts empty and does not take over
        // the titles' entries.
        std::vector<tool_string_entry> Entries;
        // One loop feeds both files, so row i of the id list and entry i handed to the table
        // writer belong to the same quest and carry the same id.
        for (size_t i = 0; i < F.Count; i++)
        {
            const sample_quest& Q = F.pQuests[i];
            // "Q_08_WAKE_UP" stays as it is for the title and becomes "Q_08_WAKE_UP_DESC" for the
            // description. The added ending does not disturb the sorting, because the ids within a
            // list already differ before it.
            const std::string Id = std::string(Q.pId) + (bNames ? "" : "_DESC");
            Out.AddField("StringID:s", Id.c_str());
            // Ends the row, which has the id as its one field. Without it the ids would not be
            // separate rows and the count in the header would be wrong.
            Out.AddEndLine();
            // Two flags choose one of four texts. In the second pass of the French folder bNames
            // is false and bFre is true, so pDescFre is taken; the first pass of the English
            // folder takes pTitle.
            const char* pText = bNames ? (bFre ? Q.pTitleFre : Q.pTitle) : (bFre ? Q.pDescFre : Q.pDesc);
            // The text goes under the same id that was just written to the id list, which is what
            // links the two files. The entry's third member is left empty.
            Entries.push_back({Id, texts_U16(pText), {}});
        }
        // Closed before the errors are counted, so that no writing to this file is left to happen
        // after the check.
        Out.CloseFile();
        // The loop does not look at the outcome of the single fields and line ends; this one check
        // after closing stands for the whole list.
        if (Out.GetErrorCount() != 0)
            return sample_PartFail(Info + " was not written whole");
        // The tables are read by index in quest order, and the table writer
        // sorts its keys: the ids sort in quest order.
        std::string Error;
        // If the ids "Q_B", "Q_A" stood in that order, index 0 of the id list would be "Q_B" while
        // index 0 of the sorted table held the text of "Q_A", and the quest would show another's
        // title. The table is written last, after its id list is known to be complete.
        if (!tool_StringsWrite((Dir / (Stem + ".bin")).string().c_str(), Entries, Error))
            return sample_PartFail(Error);
    }
    return true;
}

// Fills one language's folder completely, then the other's. It uses nothing of the context but
// Root, so this part needs neither a level nor a level folder to be set up first.
bool texts_Build(sample_context& C)
{
    // The stems and their lists hold both languages, so they are set up once, ahead of the
    // language loop. Quillstead, SpitSupper and Gloamwald share one list, so a change to
    // s_SharedQuests reaches three chapters. The 11 chapters make 44 quest files per language, 88
    // in all.
    const sample_quest_file QuestFiles[] = {
        texts_Quests("CH_01_Quillstead", s_SharedQuests),    texts_Quests("CH_02_SpitSupper", s_SharedQuests),
        texts_Quests("CH_02a_Cragpit", s_CragpitQuests),     texts_Quests("CH_04_Upcliff", s_UpcliffQuests),
        texts_Quests("CH_05_Glintfall", s_GlintfallQuests),  texts_Quests("CH_06_Gloamwald", s_SharedQuests),
        texts_Quests("CH_07_CasksAdrift", s_CasksQuests),    texts_Quests("CH_08_Fennport", s_FennportQuests),
        texts_Quests("CH_09_Varnox", s_VarnoxQuests),        texts_Quests("CH_10_Cinder_Crag", s_CinderCragQuests),
        texts_Quests("CH_11_StormBreak", s_StormBreakQuests),
    };
    // English comes first. If the French turn fails, the part reports failure although the English
    // files are already in place.
    for (const bool bFre : {false, true})
    {
        // One folder per language takes both the "ui" table and the chapters' quest files, and the
        // file names are the same in both: the folder alone tells the language.
        const fs::path Dir = C.Root / "common" / "strings" / (bFre ? "FRE" : "ENG");
        // Starts empty for each language. Kept across the loop, it would carry the English rows
        // into the French table, with two entries for each key.
        std::vector<tool_string_entry> Ui;
        // Taking a pointer and a count lets one lambda serve three arrays of different length. It
        // holds a reference to Ui, so it must not be used beyond this turn of the loop.
        auto Add = [&Ui, bFre](const sample_text* pTexts, size_t Count) {
            // Rows are pushed without looking for a key that is already there, so a key should
            // stand in one of the three arrays just once.
            for (size_t i = 0; i < Count; i++)
                Ui.push_back({pTexts[i].pKey, texts_U16(bFre ? pTexts[i].pFre : pTexts[i].pEng), {}});
        };
        // std::size takes the length from the array itself, so a new row needs no change here.
        Add(s_ScreenTexts, std::size(s_ScreenTexts));
        // Item names go into the same table as the "IDS_" and "DTS_" keys and have no prefix of
        // their own, so a new item must not be named like another key of that table.
        Add(s_QuestItems, std::size(s_QuestItems));
        Add(s_Statistics, std::size(s_Statistics));
        // The three groups go in with one call. Other parts put their texts in this file too, so
        // the rows are added to it, while the quest files below are written whole from the lists
        // of this part.
        if (!sample_PartAddStrings(Dir / "ui_strings.bin", Ui))
            return false;
        // Runs once for each chapter and language; the first chapter that fails ends the part, and
        // the chapters after it are not written.
        for (const sample_quest_file& F : QuestFiles)
            if (!texts_WriteQuests(Dir, F, bFre))
                return false;
    }
    return true;
}

// The constructor is given the name and the function when the program's static objects are set up.
// texts_Build is hidden in the unnamed namespace and nothing else here refers to it, so without
// this object the part could not be reached.
sample_part s_TextsPart("texts", texts_Build);
} // namespace

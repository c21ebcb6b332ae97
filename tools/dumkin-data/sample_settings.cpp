// The sample data's texts of the settings screens: the control binding
// screens (headings, buttons, the command names and the "ui" name of every
// input the control map knows), the audio and the camera screen, added to the
// "ui" string tables in "ENG" and "FRE".
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Support/Characters/Wemble/ControlMap.h"
#include "sample_part.h"
#include "tool_strings.h"

namespace
{
// Builds one list of key and text entries per language and adds it to that language's
// "ui_strings.bin". The build function first walks the control map's input ids and derives a
// readable name from each distinct key. It then runs once for "ENG" and once for "FRE", putting
// the fixed screen texts first and the input names after them. Texts stay UTF-8 until an entry is
// made, when they become UTF-16. Input names are not translated, so both languages get the same
// ones.
std::u16string samplesettings_U16(const std::string& Text)
{
    std::u16string Out;
    tool_Utf8ToUtf16(Text.c_str(), Out);
    return Out;
}

// The names a player knows the keys, buttons and axes by, where the key's
// own words would not do (and the ones too long for a binding box).
const char* samplesettings_PlainName(const std::string& Name)
{
    // Each pair is the input's name without "IDS_INPUT_", then the text shown. Several inputs may
    // share a text, as the REL, ABS and DISP mouse axes do, because their keys still differ.
    static const char* const s_Names[][2] = {
        {"KBD_PRIOR", "Page Up"},          {"KBD_NEXT", "Page Down"},          {"KBD_BACK", "Backspace"},
        {"KBD_LCONTROL", "Left Ctrl"},     {"KBD_RCONTROL", "Right Ctrl"},     {"KBD_LSHIFT", "Left Shift"},
        {"KBD_RSHIFT", "Right Shift"},     {"KBD_LMENU", "Left Alt"},          {"KBD_RMENU", "Right Alt"},
        {"KBD_LWIN", "Left Win"},          {"KBD_RWIN", "Right Win"},          {"KBD_LBRACKET", "["},
        {"KBD_RBRACKET", "]"},             {"KBD_GRAVE", "`"},                 {"KBD_CAPITAL", "Caps Lock"},
        {"KBD_SCROLL", "Scroll Lock"},     {"KBD_SYSRQ", "Print Screen"},      {"KBD_NUMPADENTER", "Keypad Enter"},
        {"KBD_NUMPADCOMMA", "Keypad ,"},   {"KBD_NUMPADEQUALS", "Keypad ="},   {"KBD_ADD", "Keypad +"},
        {"KBD_SUBTRACT", "Keypad -"},      {"KBD_MULTIPLY", "Keypad *"},       {"KBD_DIVIDE", "Keypad /"},
        {"KBD_DECIMAL", "Keypad ."},       {"MOUSE_BTN_L", "Left Button"},     {"MOUSE_BTN_R", "Right Button"},
        {"MOUSE_BTN_C", "Middle Button"},  {"MOUSE_X_REL", "Mouse X"},         {"MOUSE_Y_REL", "Mouse Y"},
        {"MOUSE_WHEEL_REL", "Mouse Wheel"}, {"MOUSE_X_ABS", "Mouse X"},        {"MOUSE_Y_ABS", "Mouse Y"},
        {"MOUSE_WHEEL_ABS", "Mouse Wheel"}, {"MOUSE_X_DISP", "Mouse X"},       {"MOUSE_Y_DISP", "Mouse Y"},
    };
    // Name is a std::string, so this compares characters, not pointers; the match is exact and
    // case-sensitive.
    for (const auto& N : s_Names)
        if (Name == N[0])
            return N[1];
    // Null means the name has no entry here; the caller must test for it before making a string of
    // the result.
    return nullptr;
}

// "IDS_INPUT_KBD_TAB" shows as "Tab", "IDS_INPUT_PC_BTN_2" as "Pad Btn 2",
// "IDS_INPUT_KBD_NUMPAD4" as "Keypad 4"; the plain names above first.
std::string samplesettings_InputText(const std::string& Key)
{
    // The key must hold at least 10 characters or substr throws; the build function passes only
    // longer keys that start with the prefix, so Name is never empty here.
    std::string Name = Key.substr(10); // after "IDS_INPUT_"
    // Looked up before the rules below, which would otherwise turn "KBD_PRIOR" into "Prior".
    if (const char* pPlain = samplesettings_PlainName(Name))
        return pPlain;
    // The prefix has 10 characters, so a length of 11 leaves exactly one, the digit; longer names
    // such as "KBD_NUMPADENTER" don't match.
    if (Name.rfind("KBD_NUMPAD", 0) == 0 && Name.size() == 11)
        return std::string("Keypad ") + Name.back();
    // The keyboard prefix is dropped, while "PC_" becomes "PAD_" so that the loop below spells it
    // "Pad". Names with neither prefix go on whole.
    if (Name.rfind("KBD_", 0) == 0)
        Name = Name.substr(4);
    else if (Name.rfind("PC_", 0) == 0)
        Name = "PAD_" + Name.substr(3);
    std::string Out;
    bool bWordStart = true;
    for (char c : Name)
    {
        if (c == '_')
        {
            Out += ' ';
            bWordStart = true;
            continue;
        }
        // The first character of a word is kept, not raised, so the capitals come from the key
        // itself: "PAD_BTN_2" gives "Pad Btn 2". The cast matters because tolower is undefined for
        // negative char values.
        Out += bWordStart ? c : char(std::tolower(static_cast<unsigned char>(c)));
        bWordStart = false;
    }
    return Out;
}

bool samplesettings_Build(sample_context& C)
{
    // Key, English, French.
    static const char* const s_Texts[][3] = {
        {"IDS_CTRLS_PC_SCREEN", "Controls", "Commandes"},
        {"IDS_COMMANDS", "Command", "Action"},
        {"IDS_PRIMARY", "Primary", "Principale"},
        {"IDS_SECONDARY", "Secondary", "Secondaire"},
        {"IDS_NEXT", "Next", "Suivant"},
        {"IDS_BACK", "Back", "Retour"},
        {"IDS_RESTORE_DEFAULT", "Restore Defaults", "Valeurs par défaut"},
        {"IDS_CONTROLS_KEYBOARD", "Keyboard Controls", "Commandes clavier"},
        {"IDS_CONTROLS_GAMEPAD", "Gamepad Controls", "Commandes manette"},
        {"IDS_CONTROLS_MOVE_FWD", "Move Forward", "Avancer"},
        {"IDS_CONTROLS_MOVE_BACKWD", "Move Back", "Reculer"},
        {"IDS_CONTROLS_STRAFE_L", "Step Left", "Pas à gauche"},
        {"IDS_CONTROLS_STRAFE_R", "Step Right", "Pas à droite"},
        {"IDS_CONTROLS_TURN_L", "Turn Left", "Tourner à gauche"},
        {"IDS_CONTROLS_TURN_R", "Turn Right", "Tourner à droite"},
        {"IDS_CONTROLS_JUMP", "Jump", "Sauter"},
        {"IDS_CONTROLS_ATTACK", "Attack", "Attaquer"},
        {"IDS_CONTROLS_USE", "Use", "Utiliser"},
        {"IDS_CONTROLS_SNEAK", "Sneak", "Se faufiler"},
        {"IDS_CONTROLS_TOGGLE_RING", "Ring", "Anneau"},
        {"IDS_CONTROLS_TARGET", "Target", "Viser"},
        {"IDS_CONTROLS_TOGGLE_VIEW", "Look Around", "Regarder"},
        {"IDS_CONTROLS_WEAPON_1", "Staff", "Bâton"},
        {"IDS_CONTROLS_WEAPON_2", "Stones", "Pierres"},
        {"IDS_CONTROLS_WEAPON_3", "Sword", "Épée"},
        {"IDS_CONTROLS_NEXT_WEAPON", "Next Weapon", "Arme suivante"},
        {"IDS_CONTROLS_PREV_WEAPON", "Previous Weapon", "Arme précédente"},
        {"IDS_CONTROLS_SKELETON_KEY", "Skeleton Key", "Passe-partout"},
        {"IDS_CONTROLS_QUICK_TIPS", "Quick Tips", "Astuces"},
        {"IDS_CONTROLS_INVENTORY", "Inventory", "Inventaire"},
        {"IDS_CONTROLS_PAUSE_SUMMARY", "Summary", "Bilan"},
        {"IDS_CONTROLS_QUEST_LOG", "Quest Log", "Quêtes"},
        {"IDS_CONTROLS_PAUSE_GAME", "Pause", "Pause"},
        {"IDS_CONTROLS_CAMERA_UP", "Camera Up", "Caméra haut"},
        {"IDS_CONTROLS_CAMERA_DOWN", "Camera Down", "Caméra bas"},
        {"IDS_CONTROLS_MOVE", "Move", "Se déplacer"},
        {"IDS_CONTROLS_ATTACK_USE", "Attack / Use", "Attaquer / Utiliser"},
        {"IDS_CONTROLS_CAMERA", "Camera", "Caméra"},
        {"IDS_CONTROLS_PRESS_KEY", "Press a key", "Tapez une touche"},
        {"IDS_CONTROLS_PRESS_BUTTON", "Press a button", "Pressez un bouton"},
        {"IDS_OPTIONS_AUDIO_SCREEN", "Audio", "Audio"},
        {"IDS_OPTIONS_AUDIO_MAIN", "Music", "Musique"},
        {"IDS_OPTIONS_AUDIO_SFX", "Effects", "Effets"},
        {"IDS_OPTIONS_AUDIO_VOICE", "Voices", "Voix"},
        {"IDS_OPTIONS_VIDEO_SUBTITLE", "Subtitles", "Sous-titres"},
        {"IDS_OPTIONS_CAMERA_SCREEN", "Camera", "Caméra"},
        {"IDS_OPTIONS_CAMERA_VERT_3RD", "Invert Camera Up/Down", "Inverser la caméra"},
        {"IDS_OPTIONS_CAMERA_VERT_1ST", "Invert Look Up/Down", "Inverser le regard"},
    };
    // Every input's name key, once (the two sticks share theirs).
    std::vector<std::pair<std::string, std::string>> Inputs;
    std::set<std::string> Seen;
    // Ids 1 to 511 are asked for; an id whose key fails the test below adds nothing.
    for (s32 Id = 1; Id < 512; Id++)
    {
        const std::string Key = control_map::GetInputIdKey(Id);
        // The length test rejects a bare "IDS_INPUT_", which would leave no name to show. The
        // insert comes last, so only valid keys enter Seen, and its second value is false for a
        // key already met. Skipping repeats loses nothing, as the text depends on the key alone.
        if (Key.size() > 10 && Key.rfind("IDS_INPUT_", 0) == 0 && Seen.insert(Key).second)
            Inputs.push_back({Key, samplesettings_InputText(Key)});
    }
    for (const char* pCode : {"ENG", "FRE"})
    {
        const bool bFre = std::string(pCode) == "FRE";
        std::vector<tool_string_entry> Ui;
        // Column 0 is the key, 1 the English and 2 the French text. The last field, which holds
        // the speaker in spoken lines, stays empty.
        for (const auto& T : s_Texts)
            Ui.push_back({T[0], samplesettings_U16(bFre ? T[2] : T[1]), {}});
        for (const auto& I : Inputs)
            Ui.push_back({I.first, samplesettings_U16(I.second), {}});
        // A failure ends the build at once; if it comes at "FRE", the "ENG" table has already been
        // handled.
        if (!sample_PartAddStrings(C.Root / "common" / "strings" / pCode / "ui_strings.bin", Ui))
            return false;
    }
    return true;
}

// The build function is hidden in the unnamed namespace, so this object's constructor is what
// hands it over, under the part name "settings".
sample_part s_SettingsPart("settings", samplesettings_Build);
} // namespace

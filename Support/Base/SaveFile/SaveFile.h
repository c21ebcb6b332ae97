// Save-game files: the ".dumkin" layout (display name, 48-byte header, save
// block), file and display names, chapter names, and whole-file writes that
// never leave a half-written file behind. Plain functions; any thread.
#pragma once

#include "Support/Base/GameState/GameLimits.h"
#include "q_types.h"

constexpr s32 SAVE_FILE_NAME_SIZE = 32;    // slot field, terminator included
constexpr s32 SAVE_DISPLAY_NAME_SIZE = 64; // slot field, terminator included
constexpr s32 SAVE_HEADER_BYTES = 48;
constexpr s32 SAVE_MODE_PC = 1;
// A stored display-name length above this marks a damaged file.
constexpr s32 SAVE_MAX_STORED_NAME = 1023;
// Save blocks are tens of kilobytes; anything past this is refused unread.
constexpr s64 SAVE_MAX_FILE_BYTES = 64 * 1024 * 1024;
// The extensions of a save file and of its picture (the thumbnail bitmap
// beside it); the data tool knows them by these names.
constexpr const char* SAVE_FILE_EXTENSION = ".dumkin";
constexpr const char* SAVE_PICTURE_EXTENSION = ".qbmp";

struct save_header
{
    s32 Chapter;
    s32 Mode;           // 1
    s32 ModeFlag;       // 0
    s32 Courage;        // inventory count, as an integer
    s32 SummaryCounter; // the chapter summary screen's game-wide counter
    s32 LevelingCP;     // inventory count of "LevelingCP(DONOTUSE)"
    s32 Poisoned;
    s32 VigorHealth; // inventory count of "Vigor Health"
    s32 BlockSize;   // bytes of the save block after the header
    s32 Reserved;
    s64 SaveTime; // seconds since 1970-01-01
};
static_assert(sizeof(save_header) == SAVE_HEADER_BYTES, "save header is 48 bytes");

// One save as the screens receive it (144 bytes).
struct save_slot
{
    char FileName[SAVE_FILE_NAME_SIZE];
    char DisplayName[SAVE_DISPLAY_NAME_SIZE];
    save_header Header;
};
static_assert(sizeof(save_slot) == 144, "save slot is 144 bytes");

// What a save file's first part says. pBlock points into the parsed bytes
// (NULL when only the head was given).
struct save_file_head
{
    char DisplayName[SAVE_DISPLAY_NAME_SIZE]; // cut to 63 characters
    s32 NameLength;                           // as stored
    save_header Header;
    s32 BlockOffset; // L + 53
    const u8* pBlock;
};

// "Slumberfield" ... "Storm Break"; "" outside 0..11.
const char* savefile_GetChapterName(s32 Chapter);

// What names a save in its file name and display name: the name of the
// level it was made in when the chapter table does not name that level
// (pOutsideLevel not empty), else its chapter's name.
const char* savefile_GetSaveLabel(s32 Chapter, const char* pOutsideLevel);

// The label (cut to leave room for the rest), " - ", then the ctime text of
// the time cut to 19 characters with " - " put before the time of day.
void savefile_MakeDisplayName(char* pBuf, s32 BufSize, const char* pLabel, s64 Time);

// "<Label> - <Number>.dumkin" (" - <Number>.dumkin" without a label), the
// label cut so that the name fits the buffer; false when the rest alone
// does not fit.
bool savefile_MakeFileName(char* pBuf, s32 BufSize, const char* pLabel, s32 Number);

// Where the last ".dumkin" (any letter case) starts in a file name; -1 when
// it has none (the save folder lists the files that have one).
s32 savefile_FindExtension(const char* pName);

// The name of a file that goes with a save: its file name with the last
// ".dumkin" replaced by pExtension (".qbmp" for its picture); false when the
// name has no ".dumkin" or the result does not fit.
bool savefile_SiblingName(char* pBuf, s32 BufSize, const char* pSaveName, const char* pExtension);

// Reads the head of a save file (its display name and header) from its
// first Have bytes: the name must fit, end in its zero byte and be followed
// by the header within them. The block is not judged here (the folder's
// listing reads only the head): pBlock points at it when it lies within the
// Have bytes, else it is NULL. pWhere names the file in the one log line of a
// refusal.
bool savefile_ParseHead(const u8* pData, s64 Have, const char* pWhere, save_file_head* pOut);

// Parses a whole save file image; the block must be all there.
bool savefile_Parse(const u8* pData, s64 Size, const char* pWhere, save_file_head* pOut);

// The game's verdict on a save file it is asked to load: its layout as
// savefile_Parse reads it, and a chapter of the chapter table (the chapter
// picks the level and the chapter's page of a save). The load and the data
// tool's check both judge a file with it.
bool savefile_ParseForLoad(const u8* pData, s64 Size, const char* pWhere, save_file_head* pOut);

// ---- the level record beside a save ---------------------------------------
// A save made in a level the chapter table does not name keeps that level's
// name beside it, in "<name>.level" beside "<name>.dumkin" (the save file's
// layout has no room for it): lines of text "<save time> <level name>", the
// save's own line being the one with the save time of its header. While a
// save is being replaced the record holds the old save's line too, so the
// record never names a level for a save it does not belong to. A save
// without a record, or without its line there, comes back in its
// chapter's level, as every save did before the record existed.
constexpr s32 SAVE_SIDE_MAX_BYTES = 4096;

constexpr const char* SAVE_SIDE_EXTENSION = ".level";

// True for the name of a temporary that a whole-file write of a save, its
// picture or its level record leaves when the run stops before the rename
// (q_IsSafeTempOf of their extensions): the save folder's listing removes
// such leftovers, and the game reads none of them.
bool savefile_IsTempName(const char* pFileName);

// The record's text: the line of the save made at Time in pLevel, then the
// line of the save made at KeepTime taken from the old record pOld (Size
// bytes; none when it has no such line). The length, or -1 when the level
// name is no plain name or the text does not fit.
s32 savefile_BuildSideRecord(char* pBuf, s32 BufSize, s64 Time, const char* pLevel, const u8* pOld, s32 OldSize,
                             s64 KeepTime);

// The level of the save made at Time in a record of Size bytes: 1 when its
// line names one (copied to pLevel), 0 when the record has no line for that
// save, -1 when its line names no plain level name (logged, naming pWhere).
s32 savefile_FindSideLevel(const u8* pData, s32 Size, s64 Time, const char* pWhere, char* pLevel, s32 LevelSize);

// Builds the file image: length, name with its zero, header, block. The
// result is q_malloc'ed; NULL when it cannot be allocated.
u8* savefile_BuildImage(const char* pDisplayName, const save_header& Header, const u8* pBlock, s32 BlockSize,
                        s32* pImageSize);

// Bytes of the stored header in file order.
void savefile_EncodeHeader(const save_header& Header, u8* pOut48);

// Writes a whole file so that the old file (if any) stays until the new one
// is complete on disk: a hidden temporary file beside it, written, flushed
// and synced, then renamed over the name. False (and no temporary left) on
// any failure.
bool safefile_Write(const char* pPath, const void* pData, s32 Size);

// Replaces pPath with an existing file pFrom (rename after a sync). False
// when it cannot.
bool safefile_Commit(const char* pFrom, const char* pPath);

// The hidden temporary name used for pPath: ".<name>.tmp" in its folder.
bool safefile_TempName(const char* pPath, char* pBuf, s32 BufSize);

// Reads a whole file through the file layer into a q_malloc'ed buffer, at
// most MaxBytes; NULL (logged) when it cannot be opened, is longer, or a
// read comes short.
u8* safefile_ReadAll(const char* pPath, s64 MaxBytes, s32* pSize);

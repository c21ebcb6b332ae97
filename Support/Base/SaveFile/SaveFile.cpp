// Save file layout, little-endian:
//   0       4      length L of the display name
//   4       L + 1  the display name and a zero byte
//   L + 5   48     header: chapter, mode (1), mode flag (0), Courage count,
//                  summary counter, LevelingCP count, poisoned, Vigor Health
//                  count, block size S, reserved (all s32), save time (s64)
//   L + 53  S      the save block of the save-state manager
// Files come from the user's folder and may be damaged or foreign: L and S
// are checked against the bytes the file has before anything is allocated or
// copied.
#include "Support/Base/SaveFile/SaveFile.h"

#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"
#include "q_safefile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
// Indexed by chapter number. The array size comes from GAME_CHAPTER_COUNT, so raising that count
// without adding names leaves null entries at the end, which savefile_GetChapterName would hand
// out.
const char* const s_SaveChapterNames[GAME_CHAPTER_COUNT] = {
    "Slumberfield", "Quillstead", "Spit Supper", "Crag Pit",   "Upcliff",     "Glintfall",
    "Gloamwald",    "Casks Adrift", "Fenn Port", "Varnox", "Cinder Crag", "Storm Break"};

// Shifts the value out lowest byte first, so the file is little-endian whatever the host's byte
// order: 0x01020304 is stored as 04 03 02 01. p needs room for four bytes.
void savefile_PutU32(u8* p, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        p[i] = static_cast<u8>(v >> (8 * i));
}

// Stops at SrcLen, at a full buffer or at a zero byte, whichever comes first, then terminates. The
// source need not be terminated, but DstSize must be at least 1 because the zero is written in
// every case.
void savefile_CopyCut(char* pDst, s32 DstSize, const char* pSrc, s32 SrcLen)
{
    s32 n = 0;
    while (n < SrcLen && n < DstSize - 1 && pSrc[n] != 0)
    {
        pDst[n] = pSrc[n];
        n++;
    }
    pDst[n] = 0;
}

} // namespace

const char* savefile_GetChapterName(s32 Chapter)
{
    // ParseHead and Parse pass on the chapter as stored, without a range check, so a number from a
    // file may lie outside the table; it gets an empty name.
    if (Chapter < 0 || Chapter >= GAME_CHAPTER_COUNT)
        return "";
    return s_SaveChapterNames[Chapter];
}

const char* savefile_GetSaveLabel(s32 Chapter, const char* pOutsideLevel)
{
    if (pOutsideLevel && pOutsideLevel[0])
        return pOutsideLevel;
    return savefile_GetChapterName(Chapter);
}

// Builds "label - Www Mmm dd -  hh:mm:ss" in local time. With the label "Varnox" a result is
// "Varnox - Tue Mar  5 -  14:07:09": 6 characters of label and 25 after it. The year is not part
// of the text.
void savefile_MakeDisplayName(char* pBuf, s32 BufSize, const char* pLabel, s64 Time)
{
    if (!pBuf || BufSize <= 0)
        return;
    // The C library's ctime text, "Www Mmm dd hh:mm:ss yyyy", built here with
    // its fixed English names so the locale never changes it.
    static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t T = static_cast<time_t>(Time);
    // A time that cannot be converted leaves all fields zero, which prints as "Sun Jan  0
    // 00:00:00" instead of failing the save name.
    struct tm Tm;
    if (!localtime_r(&T, &Tm))
        std::memset(&Tm, 0, sizeof(Tm));
    char Stamp[32];
    // The double modulo keeps both table indices in range even for negative fields: -1 becomes (-1
    // + 7) % 7 = 6, "Sat".
    q_sprintf(Stamp, sizeof(Stamp), "%.3s %.3s%3d %.2d:%.2d:%.2d", Days[(Tm.tm_wday % 7 + 7) % 7],
              Months[(Tm.tm_mon % 12 + 12) % 12], Tm.tm_mday, Tm.tm_hour, Tm.tm_min, Tm.tm_sec);
    // Ten characters of date and nine of time make 19. The cut holds the part from Stamp + 10 to
    // nine characters, which the 25 in Room relies on.
    Stamp[19] = 0;
    // " - " goes in at position 10, before the blank ahead of the time. A long
    // label is cut, never the time: " - " + 10 + " - " + 9 characters follow it.
    const s32 Room = BufSize - 1 - 25;
    // A negative precision counts as none given and would print the whole label, hence the clamp
    // to 0 for buffers under 26 bytes. A 64-byte buffer leaves 38 characters for the label.
    q_sprintf(pBuf, static_cast<size_t>(BufSize), "%.*s - %.10s - %s", Room > 0 ? Room : 0, pLabel ? pLabel : "",
              Stamp, Stamp + 10);
}

// The number and extension are formatted first and kept whole; only the label gives way, so two
// saves with the same long label still differ by their number. FALSE means that even the tail does
// not fit.
bool savefile_MakeFileName(char* pBuf, s32 BufSize, const char* pLabel, s32 Number)
{
    if (!pBuf || BufSize <= 0)
        return false;
    char Rest[32];
    const s32 RestLength = q_sprintf(Rest, sizeof(Rest), " - %d%s", Number, SAVE_FILE_EXTENSION);
    if (RestLength <= 0 || RestLength >= BufSize)
        return false;
    // Cannot be negative, since RestLength < BufSize was checked above. At 0 the name consists of
    // the tail alone.
    const s32 Room = BufSize - 1 - RestLength;
    const s32 n = q_sprintf(pBuf, static_cast<size_t>(BufSize), "%.*s%s", Room, pLabel ? pLabel : "", Rest);
    return n > 0 && n < BufSize;
}

// Offset of the last place where the extension occurs, ignoring ASCII letter case, or -1 for none
// or a null name. The match need not be at the end of the name.
s32 savefile_FindExtension(const char* pName)
{
    const char* const Ext = SAVE_FILE_EXTENSION; // lower case
    const s32 ExtLength = q_strlen(Ext);
    s32 Found = -1;
    for (s32 i = 0; pName && pName[i]; i++)
    {
        s32 k = 0;
        // The test for the terminator comes before the comparison, so a name that ends within a
        // partial match is not read past its zero byte.
        while (k < ExtLength && pName[i + k])
        {
            char c = pName[i + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != Ext[k])
                break;
            k++;
        }
        // No break here: a later match replaces an earlier one.
        if (k == ExtLength)
            Found = i;
    }
    return Found;
}

// Swaps the last save extension for pExtension and keeps the text on both sides of it, so whatever
// follows the extension in the save's name also follows it in the sibling's.
bool savefile_SiblingName(char* pBuf, s32 BufSize, const char* pSaveName, const char* pExtension)
{
    const s32 At = savefile_FindExtension(pSaveName);
    // A null pSaveName is covered by At < 0, as the search returns -1 for it.
    if (!pBuf || BufSize <= 0 || At < 0 || !pExtension)
        return false;
    const s32 n = std::snprintf(pBuf, static_cast<size_t>(BufSize), "%.*s%s%s", At, pSaveName, pExtension,
                                pSaveName + At + q_strlen(SAVE_FILE_EXTENSION));
    // snprintf returns the length the full name needs, so n >= BufSize means it was cut. The
    // buffer then holds a partial name that must not be used.
    return n > 0 && n < BufSize;
}

bool savefile_IsTempName(const char* pFileName)
{
    return q_IsSafeTempOf(pFileName, SAVE_FILE_EXTENSION) || q_IsSafeTempOf(pFileName, SAVE_PICTURE_EXTENSION) ||
           q_IsSafeTempOf(pFileName, SAVE_SIDE_EXTENSION);
}

// Reads the name and header without requiring the block: if the block does not lie within the Have
// bytes, the result is still true but pBlock is null. That lets a caller pass just the start of a
// file. pBlock points into pData, so the data must outlive the head.
bool savefile_ParseHead(const u8* pData, s64 Have, const char* pWhere, save_file_head* pOut)
{
    if (!pWhere)
        pWhere = "(memory)";
    if (!pData || Have < 0)
        return false;
    qreader R(pData, static_cast<size_t>(Have));
    const u32 Length = R.ReadU32();
    if (R.Failed())
    {
        q_DebugMsg("LoadSaveMgr: %s: too short for the name length (%lld bytes read)\n", pWhere,
                   static_cast<long long>(Have));
        return false;
    }
    // The stored length decides how far the header lies: never trust it past
    // the bytes there are.
    if (Length > static_cast<u32>(SAVE_MAX_STORED_NAME) || !R.Has(static_cast<size_t>(Length) + 1 + SAVE_HEADER_BYTES))
    {
        q_DebugMsg("LoadSaveMgr: %s: display-name length %u does not fit the %lld bytes read\n", pWhere, Length,
                   static_cast<long long>(Have));
        return false;
    }
    const char* pName = reinterpret_cast<const char*>(R.Here());
    // The Has() check covered Length + 1 bytes of name, so this read stays inside the data.
    if (pName[Length] != 0)
    {
        q_DebugMsg("LoadSaveMgr: %s: display name of %u characters is not terminated\n", pWhere, Length);
        return false;
    }
    save_file_head Head;
    std::memset(&Head, 0, sizeof(Head));
    // DisplayName may be shorter than the stored name, through the cut or an embedded zero byte.
    // NameLength keeps the stored length, and the skip below must use it to land on the header.
    savefile_CopyCut(Head.DisplayName, SAVE_DISPLAY_NAME_SIZE, pName, static_cast<s32>(Length));
    Head.NameLength = static_cast<s32>(Length);
    R.Skip(Length + 1);
    save_header& H = Head.Header;
    // The order of these reads is the file format and must match the Words array in
    // savefile_EncodeHeader.
    H.Chapter = R.ReadS32();
    H.Mode = R.ReadS32();
    H.ModeFlag = R.ReadS32();
    H.Courage = R.ReadS32();
    H.SummaryCounter = R.ReadS32();
    H.LevelingCP = R.ReadS32();
    H.Poisoned = R.ReadS32();
    H.VigorHealth = R.ReadS32();
    H.BlockSize = R.ReadS32();
    H.Reserved = R.ReadS32();
    H.SaveTime = R.ReadS64();
    if (R.Failed())
        return false; // cannot happen: Has() above covered the header
    // Equals L + 53: a name of 10 characters puts the block at offset 63.
    Head.BlockOffset = static_cast<s32>(R.Offset());
    // The sum is taken in 64 bits, since a stored size near the s32 limit would overflow. An empty
    // block ending exactly at Have still gets a non-null pointer, so null means only that the
    // block does not fit.
    Head.pBlock = H.BlockSize >= 0 && static_cast<s64>(Head.BlockOffset) + H.BlockSize <= Have
                      ? pData + Head.BlockOffset
                      : nullptr;
    if (pOut)
        *pOut = Head;
    return true;
}

// As savefile_ParseHead, but the whole block must be present. Bytes after the block are accepted.
// The local head keeps *pOut untouched on failure.
bool savefile_Parse(const u8* pData, s64 Size, const char* pWhere, save_file_head* pOut)
{
    save_file_head Head;
    if (!savefile_ParseHead(pData, Size, pWhere, &Head))
        return false;
    if (!Head.pBlock)
    {
        q_DebugMsg("LoadSaveMgr: %s: block of %d bytes runs past the end of the file (%lld bytes)\n",
                   pWhere ? pWhere : "(memory)", Head.Header.BlockSize, static_cast<long long>(Size));
        return false;
    }
    if (pOut)
        *pOut = Head;
    return true;
}

bool savefile_ParseForLoad(const u8* pData, s64 Size, const char* pWhere, save_file_head* pOut)
{
    save_file_head Head;
    if (!savefile_Parse(pData, Size, pWhere, &Head))
        return false;
    // The chapter serves as a table index, so loading demands one in range, while the two parsers
    // above accept a save with any chapter.
    if (Head.Header.Chapter < 0 || Head.Header.Chapter >= GAME_CHAPTER_COUNT)
    {
        q_DebugMsg("LoadSaveMgr: %s: chapter %d outside 0..%d\n", pWhere ? pWhere : "(memory)", Head.Header.Chapter,
                   GAME_CHAPTER_COUNT - 1);
        return false;
    }
    if (pOut)
        *pOut = Head;
    return true;
}

//==============================================================================
// The level record beside a save

namespace
{
// The line of the save made at Time: its level text (not terminated) and
// length. Lines that are no "<time> <text>" belong to nothing.
bool savefile_FindSideLine(const u8* pData, s32 Size, s64 Time, const char** ppText, s32* pLength)
{
    const char* p = reinterpret_cast<const char*>(pData);
    // Null or empty data makes pEnd equal p, so the loop does not run and the result is "not
    // found".
    const char* const pEnd = p + (pData && Size > 0 ? Size : 0);
    while (p < pEnd)
    {
        const char* pLineEnd = p;
        while (pLineEnd < pEnd && *pLineEnd != '\n')
            pLineEnd++;
        const char* q = p;
        const bool bNegative = q < pLineEnd && *q == '-';
        if (bNegative)
            q++;
        u64 Value = 0;
        s32 Digits = 0;
        // Nineteen digits cannot overflow a u64, though they can exceed INT64_MAX, which is
        // checked below. A twentieth digit stands where the blank is expected, so such a line is
        // passed over.
        while (q < pLineEnd && *q >= '0' && *q <= '9' && Digits < 19)
        {
            Value = Value * 10 + static_cast<u64>(*q - '0');
            q++;
            Digits++;
        }
        if (Digits > 0 && q < pLineEnd && *q == ' ' && Value <= static_cast<u64>(INT64_MAX))
        {
            const s64 LineTime = bNegative ? -static_cast<s64>(Value) : static_cast<s64>(Value);
            if (LineTime == Time)
            {
                // Points into the caller's data, past exactly one blank. A '\r' before the line
                // end is dropped, so records with CRLF line ends read the same.
                const char* pText = q + 1;
                const char* pTextEnd = pLineEnd;
                if (pTextEnd > pText && pTextEnd[-1] == '\r')
                    pTextEnd--;
                *ppText = pText;
                *pLength = static_cast<s32>(pTextEnd - pText);
                return true;
            }
        }
        p = pLineEnd + 1;
    }
    return false;
}

// A level name the record may hold: a plain name, printable, with room.
bool savefile_IsLevelName(const char* pText, s32 Length)
{
    // A length equal to the buffer size is refused too, as the terminator needs the last byte.
    if (Length <= 0 || Length >= GAME_LEVEL_NAME_SIZE)
        return false;
    char Name[GAME_LEVEL_NAME_SIZE];
    for (s32 i = 0; i < Length; i++)
    {
        // The cast keeps bytes from 0x80 up from reading as negative where char is signed; they
        // would otherwise be refused as control characters.
        if (static_cast<u8>(pText[i]) < 0x20 || pText[i] == 0x7F)
            return false;
        Name[i] = pText[i];
    }
    Name[Length] = 0;
    return q_IsSafeName(Name);
}
} // namespace

// Writes the new save's line, then carries over at most one old line, that of KeepTime; all other
// old lines are dropped. Time 200 in "Mill", keeping 100 from an old "100 Cave", gives "200
// Mill\n100 Cave\n" and returns 18. Returns -1 if the level name is refused or the buffer is too
// small.
s32 savefile_BuildSideRecord(char* pBuf, s32 BufSize, s64 Time, const char* pLevel, const u8* pOld, s32 OldSize,
                             s64 KeepTime)
{
    if (!pBuf || BufSize <= 0 || !pLevel || !savefile_IsLevelName(pLevel, q_strlen(pLevel)))
        return -1;
    // This overwrites pBuf before pOld is searched, so the two must not overlap.
    s32 n = std::snprintf(pBuf, static_cast<size_t>(BufSize), "%lld %s\n", static_cast<long long>(Time), pLevel);
    if (n <= 0 || n >= BufSize)
        return -1;
    const char* pKept = nullptr;
    s32 KeptLength = 0;
    // An old line that is missing or holds no plain level name is left out without failing the
    // record. Equal times are skipped so that one time does not get two lines.
    if (KeepTime != Time && savefile_FindSideLine(pOld, OldSize, KeepTime, &pKept, &KeptLength) &&
        savefile_IsLevelName(pKept, KeptLength))
    {
        const s32 More = std::snprintf(pBuf + n, static_cast<size_t>(BufSize - n), "%lld %.*s\n",
                                       static_cast<long long>(KeepTime), KeptLength, pKept);
        // The first line is already in the buffer here, so callers must go by the return value and
        // not by the contents.
        if (More <= 0 || More >= BufSize - n)
            return -1;
        n += More;
    }
    return n;
}

// Returns 1 with the level copied, 0 when no line has this time, and -1 when the line exists but
// its name is refused or does not fit. pLevel is written only for 1.
s32 savefile_FindSideLevel(const u8* pData, s32 Size, s64 Time, const char* pWhere, char* pLevel, s32 LevelSize)
{
    const char* pText = nullptr;
    s32 Length = 0;
    if (!savefile_FindSideLine(pData, Size, Time, &pText, &Length))
        return 0;
    if (!savefile_IsLevelName(pText, Length) || !pLevel || Length >= LevelSize)
    {
        q_DebugMsg("LoadSaveMgr: %s: the line of the save of %lld names no plain level name (\"%s\")\n",
                   pWhere ? pWhere : "(memory)", static_cast<long long>(Time),
                   q_printable(pText, static_cast<size_t>(Length)).Get());
        return -1;
    }
    std::memcpy(pLevel, pText, static_cast<size_t>(Length));
    pLevel[Length] = 0;
    return 1;
}

// Fills 48 bytes at pOut: ten words at 0 to 39, then the time as low word at 40 and high word at
// 44, which together read back as one little-endian s64.
void savefile_EncodeHeader(const save_header& H, u8* pOut)
{
    const s32 Words[10] = {H.Chapter,     H.Mode,     H.ModeFlag,  H.Courage,   H.SummaryCounter,
                           H.LevelingCP,  H.Poisoned, H.VigorHealth, H.BlockSize, H.Reserved};
    for (s32 i = 0; i < 10; i++)
        savefile_PutU32(pOut + 4 * i, static_cast<u32>(Words[i]));
    const u64 T = static_cast<u64>(H.SaveTime);
    savefile_PutU32(pOut + 40, static_cast<u32>(T));
    savefile_PutU32(pOut + 44, static_cast<u32>(T >> 32));
}

// Lays out the complete file in one q_malloc block that the caller owns; null on bad arguments,
// excess size or lack of memory.
u8* savefile_BuildImage(const char* pDisplayName, const save_header& Header, const u8* pBlock, s32 BlockSize,
                        s32* pImageSize)
{
    if (!pDisplayName)
        pDisplayName = "";
    const s32 Length = q_strlen(pDisplayName);
    if (BlockSize < 0 || (BlockSize > 0 && !pBlock))
        return nullptr;
    // Summed in 64 bits and checked before it is narrowed for the allocation. A 10-character name
    // and a 1000-byte block make 4 + 10 + 1 + 48 + 1000 = 1063.
    const s64 Total = 4 + static_cast<s64>(Length) + 1 + SAVE_HEADER_BYTES + BlockSize;
    if (Total > SAVE_MAX_FILE_BYTES)
    {
        q_DebugMsg("LoadSaveMgr: save of %lld bytes is too large\n", static_cast<long long>(Total));
        return nullptr;
    }
    u8* pImage = static_cast<u8*>(q_malloc(static_cast<s32>(Total)));
    if (!pImage)
        return nullptr;
    u8* p = pImage;
    savefile_PutU32(p, static_cast<u32>(Length));
    p += 4;
    std::memcpy(p, pDisplayName, static_cast<size_t>(Length) + 1);
    p += Length + 1;
    // Works on a copy so that the stored size is that of the block actually written, whatever
    // Header.BlockSize says.
    save_header H = Header;
    H.BlockSize = BlockSize;
    savefile_EncodeHeader(H, p);
    p += SAVE_HEADER_BYTES;
    // An empty block may come with a null pBlock, which memcpy must not be given.
    if (BlockSize > 0)
        std::memcpy(p, pBlock, static_cast<size_t>(BlockSize));
    if (pImageSize)
        *pImageSize = static_cast<s32>(Total);
    return pImage;
}

//==============================================================================
// Whole-file writes

bool safefile_TempName(const char* pPath, char* pBuf, s32 BufSize)
{
    return q_SafeTempName(pPath, pBuf, BufSize);
}

bool safefile_Commit(const char* pFrom, const char* pPath)
{
    return q_SafeCommit(pFrom, pPath);
}

bool safefile_Write(const char* pPath, const void* pData, s32 Size)
{
    return q_SafeWriteFile(pPath, pData, Size);
}

// Returns the whole file or null, never a part of it. The buffer comes from q_malloc and belongs
// to the caller. *pSize is set to 0 first, so it reads 0 after any failure.
u8* safefile_ReadAll(const char* pPath, s64 MaxBytes, s32* pSize)
{
    if (pSize)
        *pSize = 0;
    Q_FILE* pFile = pPath ? q_fopen(pPath, "rb") : nullptr;
    if (!pFile)
        return nullptr;
    const s32 Length = q_flength(pFile);
    // The limit is applied before allocating, so an oversized file costs no memory.
    if (Length < 0 || Length > MaxBytes)
    {
        q_DebugMsg("safefile_ReadAll: \"%s\" has %d bytes (limit %lld)\n", pPath, Length,
                   static_cast<long long>(MaxBytes));
        q_fclose(pFile);
        return nullptr;
    }
    // An empty file still gets one byte, so null means failure and an empty file is a valid
    // pointer with size 0.
    u8* pData = static_cast<u8*>(q_malloc(Length > 0 ? Length : 1));
    if (!pData)
    {
        q_fclose(pFile);
        return nullptr;
    }
    const s32 Read = Length > 0 ? q_fread(pData, 1, Length, pFile) : 0;
    q_fclose(pFile);
    if (Read != Length)
    {
        q_DebugMsg("safefile_ReadAll: \"%s\": read %d of %d bytes\n", pPath, Read, Length);
        q_free(pData);
        return nullptr;
    }
    if (pSize)
        *pSize = Length;
    return pData;
}

// The file layer: every engine file access goes through nine replaceable hooks
// (the run-time library's by default; the platform layer installs its own),
// plus the print hooks behind q_printf/q_printfxy. Any thread: every operation
// runs inside the recursive stdio lock.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "q_types.h"

// Opaque: whatever the open hook returns is the handle; NULL means failure.
struct Q_FILE;

typedef Q_FILE* (*q_fopen_fn)(const char* pFileName, const char* pMode);
typedef void (*q_fclose_fn)(Q_FILE* pFile);
typedef s32 (*q_fread_fn)(Q_FILE* pFile, void* pBuffer, s32 Bytes);        // bytes read
typedef s32 (*q_fwrite_fn)(Q_FILE* pFile, const void* pBuffer, s32 Bytes); // bytes written
typedef s32 (*q_fseek_fn)(Q_FILE* pFile, s32 Offset, s32 Origin);          // 0 on success
typedef s32 (*q_ftell_fn)(Q_FILE* pFile);
typedef s32 (*q_fflush_fn)(Q_FILE* pFile); // 0 on success
typedef s32 (*q_feof_fn)(Q_FILE* pFile);   // non-zero at the end
typedef s32 (*q_flength_fn)(Q_FILE* pFile);

typedef void (*q_print_fn)(const char* pText);
typedef void (*q_printxy_fn)(const char* pText, s32 Column, s32 Row);

enum
{
    Q_SEEK_SET = 0,
    Q_SEEK_CUR = 1,
    Q_SEEK_END = 2,
};

// Started by q_Init (installs the default hooks, empties the open-file table)
// and stopped by q_Kill (all hooks NULL; no file call may follow).
void q_FileInit();
void q_FileKill();

void q_SetFileHooks(q_fopen_fn Open, q_fclose_fn Close, q_fread_fn Read, q_fwrite_fn Write, q_fseek_fn Seek,
                    q_ftell_fn Tell, q_fflush_fn Flush, q_feof_fn Eof, q_flength_fn Length);
void q_GetFileHooks(q_fopen_fn* pOpen, q_fclose_fn* pClose, q_fread_fn* pRead, q_fwrite_fn* pWrite,
                    q_fseek_fn* pSeek, q_ftell_fn* pTell, q_fflush_fn* pFlush, q_feof_fn* pEof,
                    q_flength_fn* pLength);
// NULL: q_printf / q_printfxy print nothing (they still return the length).
void q_SetPrintHook(q_print_fn Hook);
void q_SetPrintXYHook(q_printxy_fn Hook);
// The installed print hooks, so a replacement can hand text on.
q_print_fn q_GetPrintHook();
q_printxy_fn q_GetPrintXYHook();

Q_FILE* q_fopen(const char* pFileName, const char* pMode);
// A number that changes whenever what q_fopen finds may have changed: a file
// opened to write or append through q_fopen, or an archive mounted or
// unmounted (the file system notes it). A reader that remembers which names
// did not open asks again once it moved. Files other programs create while
// the game runs do not move it.
u32 q_GetFileSetGeneration();
void q_NoteFileSetChanged();
// The host open under the default hook and the platform's file device: as
// fopen with pMode, but it never waits and hands out regular files only. The
// open does not block on a named pipe, and a folder, named pipe, device or
// socket is refused: *ppWhy (when given) then says what the name is ("a
// named pipe"); without ppWhy the refusal is one logged line naming the file.
// NULL too when the file does not open (errno says why, *ppWhy stays NULL).
std::FILE* q_OpenRegularFile(const char* pFileName, const char* pMode, const char** ppWhy = nullptr);
void q_fclose(Q_FILE* pFile);
// Whole elements read / written.
s32 q_fread(void* pBuffer, s32 Size, s32 Count, Q_FILE* pFile);
s32 q_fwrite(const void* pBuffer, s32 Size, s32 Count, Q_FILE* pFile);
// Bytes written.
s32 q_fprintf(Q_FILE* pFile, const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);
s32 q_fflush(Q_FILE* pFile);
s32 q_fseek(Q_FILE* pFile, s32 Offset, s32 Origin);
s32 q_ftell(Q_FILE* pFile);
s32 q_feof(Q_FILE* pFile);
s32 q_flength(Q_FILE* pFile);
// The byte read (0..255), or -1 at the end.
s32 q_fgetc(Q_FILE* pFile);
// The byte written (0..255), or -1 when nothing was written.
s32 q_fputc(s32 c, Q_FILE* pFile);

// Formatted length; the text goes to the installed print hook.
s32 q_printf(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
s32 q_printfxy(s32 Column, s32 Row, const char* pFormat, ...) Q_PRINTF_FORMAT(3, 4);

// Bounded formatting into the caller's buffer of BufSize bytes (always
// terminated when BufSize > 0); returns the length written. q_sprintf takes
// the stdio lock, q_vsprintf does not.
s32 q_sprintf(char* pBuffer, size_t BufSize, const char* pFormat, ...) Q_PRINTF_FORMAT(3, 4);
s32 q_vsprintf(char* pBuffer, size_t BufSize, const char* pFormat, va_list Args);

// Last-write time of a file in 100-ns units since 1601-01-01; false when the
// file is not found.
bool q_GetFileTime(const char* pFileName, u64* pTime);

// Open-file table: the first 16 open files with their names and modes.
constexpr s32 Q_MAX_OPEN_FILES = 16;
struct q_open_file
{
    Q_FILE* pFile;        // NULL: free entry
    std::string FileName; // as opened, whole (a path below a long data folder too)
    char Mode[8];
};
const q_open_file* q_FindOpenFile(const Q_FILE* pFile);

const char* q_NotImplemented();

#include "q_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_threads.h"

// Everything here runs inside the stdio lock (recursive), so a hook may call
// back into the layer and whole operations from different threads never
// interleave. A NULL handle or a missing hook (before start, after stop)
// answers as a failure instead of crashing.

namespace
{
struct qfile_hooks
{
    q_fopen_fn Open;
    q_fclose_fn Close;
    q_fread_fn Read;
    q_fwrite_fn Write;
    q_fseek_fn Seek;
    q_ftell_fn Tell;
    q_fflush_fn Flush;
    q_feof_fn Eof;
    q_flength_fn Length;
    q_print_fn Print;
    q_printxy_fn PrintXY;
};

qfile_hooks qfile_Hooks = {};
std::atomic<u32> qfile_SetGeneration{0};
// Made on first use and never destroyed: a file may be opened while the
// statics are set up and closed while they are torn down.
q_open_file (&qfile_OpenFiles())[Q_MAX_OPEN_FILES]
{
    static auto& s_Files = *new q_open_file[1][Q_MAX_OPEN_FILES]();
    return s_Files;
}

inline FILE* qfile_Std(Q_FILE* pFile) { return reinterpret_cast<FILE*>(pFile); }

// ---- Default hooks: the run-time library's stdio, each under the lock.

Q_FILE* qfile_DefaultOpen(const char* pFileName, const char* pMode)
{
    qstdio_scope Lock;
    return reinterpret_cast<Q_FILE*>(q_OpenRegularFile(pFileName, pMode));
}

void qfile_DefaultClose(Q_FILE* pFile)
{
    qstdio_scope Lock;
    std::fclose(qfile_Std(pFile));
}

s32 qfile_DefaultRead(Q_FILE* pFile, void* pBuffer, s32 Bytes)
{
    qstdio_scope Lock;
    return static_cast<s32>(std::fread(pBuffer, 1, static_cast<size_t>(Bytes), qfile_Std(pFile)));
}

s32 qfile_DefaultWrite(Q_FILE* pFile, const void* pBuffer, s32 Bytes)
{
    qstdio_scope Lock;
    return static_cast<s32>(std::fwrite(pBuffer, 1, static_cast<size_t>(Bytes), qfile_Std(pFile)));
}

s32 qfile_DefaultSeek(Q_FILE* pFile, s32 Offset, s32 Origin)
{
    qstdio_scope Lock;
    return std::fseek(qfile_Std(pFile), Offset, Origin);
}

s32 qfile_ClampPos(long Pos)
{
    return Pos > INT_MAX ? INT_MAX : static_cast<s32>(Pos);
}

s32 qfile_DefaultTell(Q_FILE* pFile)
{
    qstdio_scope Lock;
    return qfile_ClampPos(std::ftell(qfile_Std(pFile)));
}

s32 qfile_DefaultFlush(Q_FILE* pFile)
{
    qstdio_scope Lock;
    return std::fflush(qfile_Std(pFile));
}

s32 qfile_DefaultEof(Q_FILE* pFile)
{
    qstdio_scope Lock;
    return std::feof(qfile_Std(pFile));
}

s32 qfile_DefaultLength(Q_FILE* pFile)
{
    qstdio_scope Lock;
    FILE* f = qfile_Std(pFile);
    const long Pos = std::ftell(f);
    if (Pos < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long End = std::ftell(f);
    std::fseek(f, Pos, SEEK_SET);
    return End < 0 ? -1 : qfile_ClampPos(End);
}

void qfile_DefaultPrint(const char* pText)
{
    qstdio_scope Lock;
    std::printf("%s", pText);
}

// Only on a terminal: save the cursor, move to (column, row), print, restore.
void qfile_DefaultPrintXY(const char* pText, s32 Column, s32 Row)
{
    qstdio_scope Lock;
    if (!isatty(STDOUT_FILENO))
        return;
    std::printf("\0337\033[%d;%dH%s\0338", Row + 1, Column + 1, pText);
    std::fflush(stdout);
}

// What a name that is no regular file is, for the refusal.
const char* qfile_KindOf(mode_t Mode)
{
    if (S_ISDIR(Mode))
        return "a folder";
    if (S_ISFIFO(Mode))
        return "a named pipe";
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return "a device";
    if (S_ISSOCK(Mode))
        return "a socket";
    return "no regular file";
}

q_open_file* qfile_FindEntry(const Q_FILE* pFile)
{
    for (q_open_file& e : qfile_OpenFiles())
        if (e.pFile == pFile)
            return &e;
    return nullptr;
}

// Whole elements for a byte count of Size x Count that fits the hooks' 32-bit
// counts; 0 when there is nothing to move.
s32 qfile_ElementBytes(s32 Size, s32& Count)
{
    if (Size <= 0 || Count <= 0)
        return 0;
    if (Count > INT_MAX / Size)
        Count = INT_MAX / Size;
    return Size * Count;
}
} // namespace

std::FILE* q_OpenRegularFile(const char* pFileName, const char* pMode, const char** ppWhy)
{
    if (ppWhy)
        *ppWhy = nullptr;
    if (!pFileName || !pMode || !pMode[0])
    {
        errno = EINVAL;
        return nullptr;
    }
    // The open flags of fopen's modes; 't' asks for text mode elsewhere, and
    // here text and binary are the same (text is written with line feeds).
    const bool bPlus = std::strchr(pMode, '+') != nullptr;
    int Flags;
    switch (pMode[0])
    {
    case 'r': Flags = bPlus ? O_RDWR : O_RDONLY; break;
    case 'w': Flags = (bPlus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': Flags = (bPlus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (std::strchr(pMode, 'x'))
        Flags |= O_EXCL;
    char Mode[4] = {pMode[0], 0, 0, 0};
    if (bPlus)
        Mode[1] = '+';

    // O_NONBLOCK: opening a named pipe would otherwise wait for its other end
    // for good. The kind is taken from the descriptor that was opened, so
    // nothing can swap the name between the check and the use.
    const char* pKind = nullptr;
    const int Fd = ::open(pFileName, Flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (Fd < 0)
    {
        // A named pipe with no reader (opened for writing) or a folder opened
        // for writing fail before there is a descriptor: say what they are.
        const int Error = errno;
        struct stat St;
        if ((Error != ENXIO && Error != EISDIR) || ::stat(pFileName, &St) != 0 || S_ISREG(St.st_mode))
        {
            errno = Error;
            return nullptr;
        }
        pKind = qfile_KindOf(St.st_mode);
    }
    else
    {
        struct stat St;
        if (::fstat(Fd, &St) != 0)
        {
            const int Error = errno;
            ::close(Fd);
            errno = Error;
            return nullptr;
        }
        if (!S_ISREG(St.st_mode))
        {
            pKind = qfile_KindOf(St.st_mode);
            ::close(Fd);
        }
    }
    if (pKind)
    {
        if (ppWhy)
            *ppWhy = pKind;
        else
            q_DebugMsg("q_fopen: \"%s\" is %s, not a regular file: refused\n", pFileName, pKind);
        errno = EINVAL;
        return nullptr;
    }
    // A regular file never waits: the flag only mattered for the open.
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(Fd, Mode);
    if (!f)
    {
        const int Error = errno;
        ::close(Fd);
        errno = Error;
    }
    return f;
}

void q_FileInit()
{
    qstdio_scope Lock;
    q_SetFileHooks(qfile_DefaultOpen, qfile_DefaultClose, qfile_DefaultRead, qfile_DefaultWrite, qfile_DefaultSeek,
                   qfile_DefaultTell, qfile_DefaultFlush, qfile_DefaultEof, qfile_DefaultLength);
    qfile_Hooks.Print = qfile_DefaultPrint;
    qfile_Hooks.PrintXY = qfile_DefaultPrintXY;
    for (q_open_file& e : qfile_OpenFiles())
        e = q_open_file();
}

void q_FileKill()
{
    qstdio_scope Lock;
    qfile_Hooks = qfile_hooks{};
}

void q_SetFileHooks(q_fopen_fn Open, q_fclose_fn Close, q_fread_fn Read, q_fwrite_fn Write, q_fseek_fn Seek,
                    q_ftell_fn Tell, q_fflush_fn Flush, q_feof_fn Eof, q_flength_fn Length)
{
    qstdio_scope Lock;
    qfile_Hooks.Open = Open;
    qfile_Hooks.Close = Close;
    qfile_Hooks.Read = Read;
    qfile_Hooks.Write = Write;
    qfile_Hooks.Seek = Seek;
    qfile_Hooks.Tell = Tell;
    qfile_Hooks.Flush = Flush;
    qfile_Hooks.Eof = Eof;
    qfile_Hooks.Length = Length;
}

void q_GetFileHooks(q_fopen_fn* pOpen, q_fclose_fn* pClose, q_fread_fn* pRead, q_fwrite_fn* pWrite,
                    q_fseek_fn* pSeek, q_ftell_fn* pTell, q_fflush_fn* pFlush, q_feof_fn* pEof,
                    q_flength_fn* pLength)
{
    qstdio_scope Lock;
    if (pOpen) *pOpen = qfile_Hooks.Open;
    if (pClose) *pClose = qfile_Hooks.Close;
    if (pRead) *pRead = qfile_Hooks.Read;
    if (pWrite) *pWrite = qfile_Hooks.Write;
    if (pSeek) *pSeek = qfile_Hooks.Seek;
    if (pTell) *pTell = qfile_Hooks.Tell;
    if (pFlush) *pFlush = qfile_Hooks.Flush;
    if (pEof) *pEof = qfile_Hooks.Eof;
    if (pLength) *pLength = qfile_Hooks.Length;
}

void q_SetPrintHook(q_print_fn Hook)
{
    qstdio_scope Lock;
    qfile_Hooks.Print = Hook;
}

void q_SetPrintXYHook(q_printxy_fn Hook)
{
    qstdio_scope Lock;
    qfile_Hooks.PrintXY = Hook;
}

q_print_fn q_GetPrintHook()
{
    qstdio_scope Lock;
    return qfile_Hooks.Print;
}

q_printxy_fn q_GetPrintXYHook()
{
    qstdio_scope Lock;
    return qfile_Hooks.PrintXY;
}

Q_FILE* q_fopen(const char* pFileName, const char* pMode)
{
    qstdio_scope Lock;
    qcontext Profile("q_fopen");
    if (!qfile_Hooks.Open || !pFileName || !pMode)
        return nullptr;
    Q_FILE* pFile = qfile_Hooks.Open(pFileName, pMode);
    if (!pFile)
        return nullptr;
    if (std::strpbrk(pMode, "wa+"))
        q_NoteFileSetChanged();
    // A full table is ignored: the file is used normally, just not listed.
    if (q_open_file* e = qfile_FindEntry(nullptr))
    {
        e->pFile = pFile;
        e->FileName = pFileName;
        q_strncpy(e->Mode, pMode, sizeof(e->Mode));
    }
    return pFile;
}

u32 q_GetFileSetGeneration() { return qfile_SetGeneration.load(std::memory_order_relaxed); }
void q_NoteFileSetChanged() { qfile_SetGeneration.fetch_add(1, std::memory_order_relaxed); }

void q_fclose(Q_FILE* pFile)
{
    if (!pFile)
        return;
    qstdio_scope Lock;
    qcontext Profile("q_fclose");
    q_fflush(pFile);
    if (q_open_file* e = qfile_FindEntry(pFile))
    {
        e->pFile = nullptr;
        e->FileName.clear();
        e->Mode[0] = 0;
    }
    if (qfile_Hooks.Close)
        qfile_Hooks.Close(pFile);
}

s32 q_fread(void* pBuffer, s32 Size, s32 Count, Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_fread");
    const s32 Bytes = qfile_ElementBytes(Size, Count);
    if (!Bytes || !pFile || !qfile_Hooks.Read)
        return 0;
    const s32 Read = qfile_Hooks.Read(pFile, pBuffer, Bytes);
    return Read > 0 ? Read / Size : 0;
}

s32 q_fwrite(const void* pBuffer, s32 Size, s32 Count, Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_fwrite");
    const s32 Bytes = qfile_ElementBytes(Size, Count);
    if (!Bytes || !pFile || !qfile_Hooks.Write)
        return 0;
    const s32 Written = qfile_Hooks.Write(pFile, pBuffer, Bytes);
    return Written > 0 ? Written / Size : 0;
}

s32 q_fprintf(Q_FILE* pFile, const char* pFormat, ...)
{
    qstdio_scope Lock;
    qcontext Profile("q_fprintf");
    qstring Text;
    va_list Args;
    va_start(Args, pFormat);
    Text.FormatV(pFormat, Args);
    va_end(Args);
    if (!pFile || !qfile_Hooks.Write || Text.IsEmpty())
        return 0;
    return qfile_Hooks.Write(pFile, Text.Get(), Text.GetLength());
}

s32 q_fflush(Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_fflush");
    if (!pFile || !qfile_Hooks.Flush)
        return -1;
    return qfile_Hooks.Flush(pFile);
}

s32 q_fseek(Q_FILE* pFile, s32 Offset, s32 Origin)
{
    qstdio_scope Lock;
    qcontext Profile("q_fseek");
    if (!pFile || !qfile_Hooks.Seek)
        return -1;
    return qfile_Hooks.Seek(pFile, Offset, Origin);
}

s32 q_ftell(Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_ftell");
    if (!pFile || !qfile_Hooks.Tell)
        return -1;
    return qfile_Hooks.Tell(pFile);
}

s32 q_feof(Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_feof");
    if (!pFile || !qfile_Hooks.Eof)
        return 1;
    return qfile_Hooks.Eof(pFile);
}

s32 q_flength(Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_flength");
    if (!pFile || !qfile_Hooks.Length)
        return -1;
    return qfile_Hooks.Length(pFile);
}

s32 q_fgetc(Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_fgetc");
    u8 c = 0;
    if (q_fread(&c, 1, 1, pFile) != 1)
        return -1;
    return c;
}

s32 q_fputc(s32 c, Q_FILE* pFile)
{
    qstdio_scope Lock;
    qcontext Profile("q_fputc");
    const u8 b = static_cast<u8>(c);
    if (q_fwrite(&b, 1, 1, pFile) != 1)
        return -1;
    return b;
}

s32 q_printf(const char* pFormat, ...)
{
    qstdio_scope Lock;
    va_list Args;
    va_start(Args, pFormat);
    qfs Text(pFormat, Args);
    va_end(Args);
    if (qfile_Hooks.Print)
        qfile_Hooks.Print(Text);
    return Text.Length();
}

s32 q_printfxy(s32 Column, s32 Row, const char* pFormat, ...)
{
    qstdio_scope Lock;
    va_list Args;
    va_start(Args, pFormat);
    qfs Text(pFormat, Args);
    va_end(Args);
    if (qfile_Hooks.PrintXY)
        qfile_Hooks.PrintXY(Text, Column, Row);
    return Text.Length();
}

namespace
{
// A format of plain text, %d, %s and %% only: the key names of level data and
// most names the game builds, which the C library's printf formats slowly.
bool qfmt_IsPlain(const char* p)
{
    for (; *p; p++)
    {
        if (*p != '%')
            continue;
        p++;
        if (*p != 'd' && *p != 's' && *p != '%')
            return false;
    }
    return true;
}

// Formats a plain format as vsnprintf would (a null text reads "(null)"),
// cut to BufSize - 1 characters; returns the length in the buffer.
s32 qfmt_Plain(char* pOut, size_t BufSize, const char* pFormat, va_list Args)
{
    const size_t Last = BufSize - 1;
    size_t n = 0;
    auto Put = [&](char c) {
        if (n < Last)
            pOut[n++] = c;
    };
    for (const char* p = pFormat; *p; p++)
    {
        if (*p != '%')
        {
            Put(*p);
            continue;
        }
        p++;
        if (*p == '%')
            Put('%');
        else if (*p == 'd')
        {
            const int v = va_arg(Args, int);
            unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
            char Digits[12];
            s32 k = 0;
            do
            {
                Digits[k++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u);
            if (v < 0)
                Put('-');
            while (k > 0)
                Put(Digits[--k]);
        }
        else
        {
            const char* s = va_arg(Args, const char*);
            for (s = s ? s : "(null)"; *s; s++)
                Put(*s);
        }
    }
    pOut[n] = 0;
    return static_cast<s32>(n);
}
} // namespace

s32 q_vsprintf(char* pBuffer, size_t BufSize, const char* pFormat, va_list Args)
{
    if (!pBuffer || BufSize == 0)
        return 0;
    if (pFormat && qfmt_IsPlain(pFormat))
        return qfmt_Plain(pBuffer, BufSize, pFormat, Args);
    const int Len = std::vsnprintf(pBuffer, BufSize, pFormat ? pFormat : "(NULL)", Args);
    if (Len < 0)
    {
        pBuffer[0] = 0;
        return 0;
    }
    // The length actually in the buffer, so callers can trust it as an index.
    return static_cast<size_t>(Len) < BufSize ? Len : static_cast<s32>(BufSize - 1);
}

s32 q_sprintf(char* pBuffer, size_t BufSize, const char* pFormat, ...)
{
    qstdio_scope Lock;
    va_list Args;
    va_start(Args, pFormat);
    const s32 Len = q_vsprintf(pBuffer, BufSize, pFormat, Args);
    va_end(Args);
    return Len;
}

bool q_GetFileTime(const char* pFileName, u64* pTime)
{
    if (!pFileName)
        return false;
    struct stat St;
    if (stat(pFileName, &St) != 0)
        return false;
    // 100-ns intervals since 1601-01-01 (11,644,473,600 s before 1970).
    const u64 Seconds = static_cast<u64>(St.st_mtim.tv_sec) + 11644473600ull;
    if (pTime)
        *pTime = Seconds * 10000000ull + static_cast<u64>(St.st_mtim.tv_nsec) / 100u;
    return true;
}

const q_open_file* q_FindOpenFile(const Q_FILE* pFile)
{
    if (!pFile)
        return nullptr;
    qstdio_scope Lock;
    return qfile_FindEntry(pFile);
}

const char* q_NotImplemented()
{
    return "Not Implemented";
}

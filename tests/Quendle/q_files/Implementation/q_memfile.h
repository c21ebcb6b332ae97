// Test helpers for the file layer: in-memory file hooks (with a log of the
// hook calls and a cap on what one read returns) and a capture of q_printf /
// q_printfxy output. Both install themselves for the life of the object and
// put the previous hooks back afterwards. One at a time, on one thread.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "q_file.h"

// Tests fill Files, run code that goes through the q_ file hooks, then inspect Files and Calls.
// The hooks are plain static functions, so they find the live object through Self().
class memfile_hooks
{
public:
    // File contents outlive their handles, so output can be checked after the close. Map nodes
    // don't move, which keeps an open handle's pointer valid while other names are added.
    std::map<std::string, std::vector<u8>> Files;
    // Tell, Eof and Length leave no entry here; a failed open does.
    std::vector<std::string> Calls; // "open", "read", "write", "flush", "close", ...
    s32 ReadLimit = -1;             // most bytes one read returns (-1: no cap)

    // The old hooks have to be fetched before the new ones go in, or the destructor would restore
    // this class's own. Self() is set first so that an installed hook finds an object.
    memfile_hooks()
    {
        q_GetFileHooks(&m_Open, &m_Close, &m_Read, &m_Write, &m_Seek, &m_Tell, &m_Flush, &m_Eof, &m_Length);
        Self() = this;
        q_SetFileHooks(Open, Close, Read, Write, Seek, Tell, Flush, Eof, Length);
    }
    // Hooks go back before Self() is cleared, the reverse of the constructor, so none of these
    // functions stays installed without an object.
    ~memfile_hooks()
    {
        q_SetFileHooks(m_Open, m_Close, m_Read, m_Write, m_Seek, m_Tell, m_Flush, m_Eof, m_Length);
        Self() = nullptr;
    }
    // A copy's destructor would restore the hooks and clear Self() while the first object was
    // still in use.
    memfile_hooks(const memfile_hooks&) = delete;
    memfile_hooks& operator=(const memfile_hooks&) = delete;

    s32 Count(const std::string& Call) const
    {
        s32 n = 0;
        for (const std::string& c : Calls)
            n += (c == Call);
        return n;
    }

private:
    // pData points into Files, so erasing an entry while it is open leaves the handle dangling.
    struct handle
    {
        std::vector<u8>* pData;
        s32 Pos;
    };
    static memfile_hooks*& Self()
    {
        static memfile_hooks* s_pSelf = nullptr;
        return s_pSelf;
    }
    static handle* H(Q_FILE* f) { return reinterpret_cast<handle*>(f); }

    static Q_FILE* Open(const char* pName, const char* pMode)
    {
        memfile_hooks* m = Self();
        m->Calls.push_back("open");
        auto it = m->Files.find(pName);
        // Only the first mode letter counts: 'w' creates or empties the file, anything else needs
        // an existing name. Either way the position starts at 0.
        if (pMode[0] == 'w')
        {
            m->Files[pName].clear();
            // The earlier lookup may have returned end(), so the entry is looked up again once it
            // exists.
            it = m->Files.find(pName);
        }
        else if (it == m->Files.end())
        {
            return nullptr;
        }
        return reinterpret_cast<Q_FILE*>(new handle{&it->second, 0});
    }
    static void Close(Q_FILE* f)
    {
        Self()->Calls.push_back("close");
        delete H(f);
    }
    static s32 Read(Q_FILE* f, void* pBuf, s32 Bytes)
    {
        Self()->Calls.push_back("read");
        handle* h = H(f);
        // With 10 bytes, Pos 8 and Bytes 4, n is 2; a ReadLimit of 1 cuts it to 1. A position past
        // the end makes n negative, which reads as 0.
        s32 n = static_cast<s32>(h->pData->size()) - h->Pos;
        if (n > Bytes)
            n = Bytes;
        if (Self()->ReadLimit >= 0 && n > Self()->ReadLimit)
            n = Self()->ReadLimit;
        if (n <= 0)
            return 0;
        std::copy(h->pData->begin() + h->Pos, h->pData->begin() + h->Pos + n, static_cast<u8*>(pBuf));
        h->Pos += n;
        return n;
    }
    static s32 Write(Q_FILE* f, const void* pBuf, s32 Bytes)
    {
        Self()->Calls.push_back("write");
        handle* h = H(f);
        const u8* p = static_cast<const u8*>(pBuf);
        // Writing 3 bytes at position 6 of a 4-byte file grows it to 9, with bytes 4 and 5 zero.
        // Overwriting inside the file never shortens it.
        if (h->pData->size() < static_cast<size_t>(h->Pos + Bytes))
            h->pData->resize(static_cast<size_t>(h->Pos + Bytes));
        std::copy(p, p + Bytes, h->pData->begin() + h->Pos);
        h->Pos += Bytes;
        return Bytes;
    }
    static s32 Seek(Q_FILE* f, s32 Offset, s32 Origin)
    {
        Self()->Calls.push_back("seek");
        handle* h = H(f);
        // Any origin other than Q_SEEK_SET or Q_SEEK_CUR counts from the end. Positions past the
        // end are accepted; one below 0 is refused and leaves Pos alone.
        const s32 Base = Origin == Q_SEEK_SET ? 0 : (Origin == Q_SEEK_CUR ? h->Pos : static_cast<s32>(h->pData->size()));
        if (Base + Offset < 0)
            return -1;
        h->Pos = Base + Offset;
        return 0;
    }
    static s32 Tell(Q_FILE* f) { return H(f)->Pos; }
    static s32 Flush(Q_FILE*)
    {
        Self()->Calls.push_back("flush");
        return 0;
    }
    // True as soon as the position reaches the end, without a read having to fail first, unlike
    // the C library's feof.
    static s32 Eof(Q_FILE* f) { return H(f)->Pos >= static_cast<s32>(H(f)->pData->size()); }
    static s32 Length(Q_FILE* f) { return static_cast<s32>(H(f)->pData->size()); }

    q_fopen_fn m_Open;
    q_fclose_fn m_Close;
    q_fread_fn m_Read;
    q_fwrite_fn m_Write;
    q_fseek_fn m_Seek;
    q_ftell_fn m_Tell;
    q_fflush_fn m_Flush;
    q_feof_fn m_Eof;
    q_flength_fn m_Length;
};

class print_capture
{
public:
    std::string Text; // q_printf output, run together
    std::string XY;   // q_printfxy output as "col,row:text|"

    // The initialisers save the current hooks before the body replaces them.
    print_capture() : m_Print(q_GetPrintHook()), m_PrintXY(q_GetPrintXYHook())
    {
        Self() = this;
        q_SetPrintHook(Print);
        q_SetPrintXYHook(PrintXY);
    }
    ~print_capture()
    {
        q_SetPrintHook(m_Print);
        q_SetPrintXYHook(m_PrintXY);
        Self() = nullptr;
    }
    print_capture(const print_capture&) = delete;
    print_capture& operator=(const print_capture&) = delete;

private:
    static print_capture*& Self()
    {
        static print_capture* s_pSelf = nullptr;
        return s_pSelf;
    }
    static void Print(const char* pText) { Self()->Text += pText; }
    static void PrintXY(const char* pText, s32 Column, s32 Row)
    {
        // The text "hi" at column 3, row 5 is added as "3,5:hi|".
        Self()->XY += std::to_string(Column) + "," + std::to_string(Row) + ":" + pText + "|";
    }

    q_print_fn m_Print;
    q_printxy_fn m_PrintXY;
};

/*
 * Times named scopes on one thread and keeps the results in a call tree below a static root. A
 * qcontext constructor finds or makes the child of s_pContextCurrent for its name and steps into
 * it; the destructor adds the elapsed ticks and one call, then steps back to the parent.
 * q_ContextInit has to run first, because it sets the thread whose scopes count. Each frame then
 * ends with q_ContextUpdate, which may report, followed by q_ContextReset, which zeroes the
 * numbers but keeps the nodes. Reports change the numbers in place, so that order matters.
 */
#include "q_context.h"

#include <atomic>
#include <cstdarg>
#include <cfloat>
#include <cstdio>
#include <thread>
#include <vector>

#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"

// The report's "MemUsed" line counts 80 bytes a node, whatever a node takes here.
#define CONTEXT_NODE_REPORT_BYTES 80
#define CONTEXT_FILTER_CHARS 64
#define CONTEXT_LINE_CHARS 512

static char s_ContextRootName[] = "GLOBAL";
static qcontext_node s_ContextRoot = {s_ContextRootName, NULL, NULL, NULL, 0, 0, NULL, 0, 0};

static const qcontext_settings s_ContextDefaults = {
    1,        // bPrintTree
    1,        // bPrintFlat
    0,        // bPrintAll
    0,        // bPrintMatched
    1,        // bHideMatched
    1,        // bBelowMatchCounts
    1,        // bTimeThreshold
    0.0125f,  // TimeThresholdMs
    1,        // bCallThreshold
    250,      // CallThreshold
    FLT_MAX,  // SlowFrameMs
    20,       // FramesBetweenReports
    0,        // bReportRequested
};

static qcontext_settings s_ContextSettings = s_ContextDefaults;
// Enabled is cleared by q_ContextKill and set again only by q_ContextInit. Active lets scopes
// enter the tree and changes only at init and reset. Timing lets them add time and calls, and may
// change at any moment.
static s32 s_bContextEnabled = 1;
static s32 s_bContextActive = 0;
static s32 s_bContextTiming = 0;
static qcontext_node* s_pContextCurrent = &s_ContextRoot;
static s32 s_ContextNodeCount = 1;
static qtick s_ContextFrameStart = 0;
static s32 s_bContextSlowFrame = 0;
static s32 s_ContextCountdown = 20;
static s32 s_bContextMarkAll = 0;
static s32 s_bContextUnmarkAll = 0;
static s32 s_bContextApplyFilter = 0;
static char s_ContextFilter[CONTEXT_FILTER_CHARS + 1] = "";
static q_context_output_fn s_pContextOutput = NULL;
static s32 s_bContextCreating = 0;

// Scopes run on every thread (the file layer opens them too), but the tree has
// no lock: only the thread that started the profiler walks it.
static std::atomic<std::thread::id> s_ContextThread{std::thread::id()};

static bool context_OnProfilerThread()
{
    // Before q_ContextInit the stored id is the default one, which equals no running thread, so
    // scopes do nothing. Relaxed order is enough: a thread always sees its own store, and another
    // thread's id compares unequal.
    return s_ContextThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

//------------------------------------------------------------------------------
// Tree walks

// Children in the order they were first entered (the list holds newest first).
static void context_ChildrenInOrder(const qcontext_node* pNode, std::vector<qcontext_node*>& Out)
{
    Out.clear();
    for (qcontext_node* p = pNode->pChild; p; p = p->pNext)
        Out.push_back(p);
    for (size_t i = 0, j = Out.size(); i + 1 < j; i++, j--)
        std::swap(Out[i], Out[j - 1]);
}

// Calls Fn(node, depth) on every node, depth first, children in the order
// they were first entered.
template <class F>
static void context_Walk(qcontext_node* pNode, s32 Depth, F& Fn)
{
    Fn(pNode, Depth);
    std::vector<qcontext_node*> Children;
    context_ChildrenInOrder(pNode, Children);
    for (qcontext_node* p : Children)
        context_Walk(p, Depth + 1, Fn);
}

// Calls Fn(node, depth) on every node in list order, where order does not
// matter (no allocation: this runs every frame).
template <class F>
static void context_WalkAny(qcontext_node* pNode, s32 Depth, F& Fn)
{
    Fn(pNode, Depth);
    for (qcontext_node* p = pNode->pChild; p; p = p->pNext)
        context_WalkAny(p, Depth + 1, Fn);
}

static void context_SetFlagsBelow(qcontext_node* pNode, u32 Flags)
{
    for (qcontext_node* p = pNode->pChild; p; p = p->pNext)
    {
        p->Flags |= Flags;
        context_SetFlagsBelow(p, Flags);
    }
}

// Two NULL names count as the same name and a NULL never equals a text, so q_stricmp only gets
// real strings.
static bool context_SameName(const char* pA, const char* pB)
{
    if (pA == pB)
        return true;
    if (!pA || !pB)
        return false;
    return q_stricmp(pA, pB) == 0;
}

// First node of the tree (list order) with the name, any case; NULL if none.
static qcontext_node* context_FindByName(qcontext_node* pNode, const char* pName, const qcontext_node* pSkip)
{
    if (pNode != pSkip && context_SameName(pNode->pName, pName))
        return pNode;
    for (qcontext_node* p = pNode->pChild; p; p = p->pNext)
    {
        qcontext_node* pFound = context_FindByName(p, pName, pSkip);
        if (pFound)
            return pFound;
    }
    return NULL;
}

static qcontext_node* context_PrimaryFor(const char* pName, const qcontext_node* pSkip)
{
    qcontext_node* pFound = context_FindByName(&s_ContextRoot, pName, pSkip);
    if (!pFound)
        return NULL;
    // A match that is itself a duplicate hands over its own primary. So pPrimary points straight
    // at a node whose pPrimary is NULL, and context_Report can fold in a single step.
    return pFound->pPrimary ? pFound->pPrimary : pFound;
}

// Does not unlink pNode: the caller must take it out of its parent's list or clear that list. The
// root is static and must not be passed.
static void context_FreeSubtree(qcontext_node* pNode)
{
    qcontext_node* p = pNode->pChild;
    while (p)
    {
        qcontext_node* pNext = p->pNext;
        context_FreeSubtree(p);
        p = pNext;
    }
    q_free(pNode);
    s_ContextNodeCount--;
}

//------------------------------------------------------------------------------
// Scopes

qcontext::qcontext(const char* pName) : m_Start(0), m_pNode(NULL), m_bTimed(0)
{
    if (!s_bContextEnabled || !s_bContextActive || !context_OnProfilerThread())
        return;

    qcontext_node* pNode = s_pContextCurrent->pChild;
    // Compares pointers, not text: equal names at different addresses get separate nodes, which
    // pPrimary joins for the flat report. Only children of the current node are searched, so one
    // name under two parents is two nodes as well.
    while (pNode && pNode->pName != pName)
        pNode = pNode->pNext;

    if (!pNode)
    {
        // A scope opened by the allocator itself while a node is being made
        // does nothing, so node creation never recurses.
        if (s_bContextCreating)
            return;
        s_bContextCreating = 1;
        pNode = static_cast<qcontext_node*>(q_malloc((s32)sizeof(qcontext_node)));
        s_bContextCreating = 0;
        // Out of memory: the current node has not moved, so scopes opened inside this one hang
        // below its parent instead.
        if (!pNode)
            return;
        pNode->pName = pName;
        pNode->pParent = s_pContextCurrent;
        pNode->pChild = NULL;
        pNode->Total = 0;
        pNode->nCalls = 0;
        // Looked up before the node is linked in, so the search cannot find the new node itself.
        // NULL means that this is the first node with its name.
        pNode->pPrimary = context_PrimaryFor(pName, NULL);
        pNode->InChildren = 0;
        pNode->Flags = QCONTEXT_FLAG_PRINT;
        pNode->pNext = s_pContextCurrent->pChild;
        s_pContextCurrent->pChild = pNode;
        s_ContextNodeCount++;
    }

    s_pContextCurrent = pNode;
    m_pNode = pNode;
    if (s_bContextTiming)
    {
        m_bTimed = 1;
        m_Start = q_GetTime();
    }
}

qcontext::~qcontext()
{
    if (!m_pNode)
        return;
    // The scope closes the node it opened, so switching timing or the
    // enabled flag inside it cannot leave the tree displaced.
    if (m_bTimed && s_bContextTiming)
    {
        // Both flags are needed. A scope opened while timing was off has m_Start 0, so counting it
        // would add the whole clock value to the node.
        m_pNode->nCalls++;
        m_pNode->Total += q_GetTime() - m_Start;
    }
    s_pContextCurrent = m_pNode->pParent;
}

//------------------------------------------------------------------------------
// State

void q_ContextInit()
{
    // No scope may be open when the tree is freed, because its destructor would still read its
    // node. On the first boot the list is empty and the loop does nothing.
    qcontext_node* p = s_ContextRoot.pChild;
    while (p)
    {
        qcontext_node* pNext = p->pNext;
        context_FreeSubtree(p);
        p = pNext;
    }
    s_ContextRoot.pChild = NULL;
    s_ContextRoot.Total = 0;
    s_ContextRoot.nCalls = 0;
    s_ContextRoot.InChildren = 0;
    s_ContextRoot.Flags = 0;

    s_ContextThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    s_ContextSettings = s_ContextDefaults;
    s_bContextEnabled = 1;
    s_bContextActive = 0;
    s_bContextTiming = 0;
    s_pContextCurrent = &s_ContextRoot;
    s_ContextNodeCount = 1;
    s_bContextSlowFrame = 0;
    s_ContextCountdown = s_ContextSettings.FramesBetweenReports;
    s_bContextMarkAll = 0;
    s_bContextUnmarkAll = 0;
    s_bContextApplyFilter = 0;
    s_ContextFilter[0] = 0;
    s_ContextFrameStart = q_GetTime();
}

void q_ContextKill() { s_bContextEnabled = 0; }

bool q_ContextIsRecording() { return s_bContextEnabled && s_bContextActive && context_OnProfilerThread(); }
void q_ContextTimingOn() { s_bContextTiming = 1; }
void q_ContextTimingOff() { s_bContextTiming = 0; }

// Clears numbers only. Nodes and flags stay, so the pointers held by open scopes remain good and
// match marks last across frames.
void q_ContextReset()
{
    auto Clear = [](qcontext_node* pNode, s32) {
        pNode->Total = 0;
        pNode->nCalls = 0;
        pNode->InChildren = 0;
    };
    context_WalkAny(&s_ContextRoot, 0, Clear);
    s_ContextFrameStart = q_GetTime();
    // A timing switch made in mid-frame decides here whether scopes enter the tree. From idle,
    // q_ContextTimingOn in frame 5 gives the first nodes in frame 6; after q_ContextTimingOff
    // scopes still move through the tree until this line, but add nothing.
    s_bContextActive = s_bContextTiming;
}

void q_ContextMarkAll() { s_bContextMarkAll = 1; }
void q_ContextUnmarkAll() { s_bContextUnmarkAll = 1; }

void q_ContextSetNameFilter(const char* pFilter)
{
    snprintf(s_ContextFilter, sizeof(s_ContextFilter), "%s", pFilter ? pFilter : "");
    s_bContextApplyFilter = 1;
}

qcontext_settings& q_ContextSettings() { return s_ContextSettings; }

const qcontext_node* q_ContextGetRoot() { return &s_ContextRoot; }
const qcontext_node* q_ContextGetCurrent() { return s_pContextCurrent; }
s32 q_ContextGetNodeCount() { return s_ContextNodeCount; }

void q_ContextSetOutputForTests(q_context_output_fn pOutput) { s_pContextOutput = pOutput; }

//------------------------------------------------------------------------------
// Reports

static void context_Emit(const char* pFormat, ...) Q_PRINTF_FORMAT(1, 2);
static void context_Emit(const char* pFormat, ...)
{
    char Line[CONTEXT_LINE_CHARS];
    va_list Args;
    va_start(Args, pFormat);
    vsnprintf(Line, sizeof(Line), pFormat, Args);
    va_end(Args);
    if (s_pContextOutput)
        s_pContextOutput(Line);
    else
        q_DebugMsg(QCONTEXT_REPORT_CHANNEL, "%s", Line);
}

static const char* context_PrintName(const char* pName) { return pName ? pName : "(NULL)"; }

// Requests run in a fixed order, whatever order they were made in: mark all, unmark all, filter.
// So q_ContextUnmarkAll and q_ContextSetNameFilter in the same frame leave only the new filter's
// matches marked.
static void context_ApplyRequests()
{
    if (s_bContextMarkAll)
    {
        auto Mark = [](qcontext_node* p, s32) { p->Flags |= QCONTEXT_FLAG_MATCHED | QCONTEXT_FLAG_BELOW_MATCH; };
        context_WalkAny(&s_ContextRoot, 0, Mark);
        s_bContextMarkAll = 0;
    }
    if (s_bContextUnmarkAll)
    {
        auto Unmark = [](qcontext_node* p, s32) { p->Flags &= ~(u32)(QCONTEXT_FLAG_MATCHED | QCONTEXT_FLAG_BELOW_MATCH); };
        context_WalkAny(&s_ContextRoot, 0, Unmark);
        s_bContextUnmarkAll = 0;
    }
    if (s_bContextApplyFilter)
    {
        auto Filter = [](qcontext_node* p, s32) {
            if (p->pName && q_strstr(p->pName, s_ContextFilter))
            {
                p->Flags |= QCONTEXT_FLAG_MATCHED;
                context_SetFlagsBelow(p, QCONTEXT_FLAG_BELOW_MATCH);
            }
        };
        context_WalkAny(&s_ContextRoot, 0, Filter);
        s_bContextApplyFilter = 0;
    }
}

// Later rules override earlier ones. With the defaults, an unmatched node with 0.005 ms and 300
// calls is dropped by the 0.0125 ms threshold and brought back because 300 >= 250; with 10 calls
// it stays out.
static void context_Select()
{
    auto Select = [](qcontext_node* p, s32) {
        const qcontext_settings& s = s_ContextSettings;
        p->Flags |= QCONTEXT_FLAG_PRINT;
        bool bMatched = (p->Flags & QCONTEXT_FLAG_MATCHED) ||
                        ((p->Flags & QCONTEXT_FLAG_BELOW_MATCH) && s.bBelowMatchCounts);
        if (bMatched)
        {
            // When both switches are set, hiding wins because it comes second: matched nodes are
            // dropped and, in the other branch, unmatched ones are kept.
            if (s.bPrintMatched)
                p->Flags |= QCONTEXT_FLAG_PRINT;
            if (s.bHideMatched)
                p->Flags &= ~(u32)QCONTEXT_FLAG_PRINT;
        }
        else
        {
            if (s.bPrintMatched)
                p->Flags &= ~(u32)QCONTEXT_FLAG_PRINT;
            if (s.bHideMatched)
                p->Flags |= QCONTEXT_FLAG_PRINT;
        }
        if (s.bTimeThreshold && q_TicksToMs(p->Total) < s.TimeThresholdMs)
            p->Flags &= ~(u32)QCONTEXT_FLAG_PRINT;
        if (s.bCallThreshold && p->nCalls >= s.CallThreshold)
            p->Flags |= QCONTEXT_FLAG_PRINT;
        if (s.bPrintAll)
            p->Flags |= QCONTEXT_FLAG_PRINT;
        // Comes last so that even bPrintAll cannot show a node without calls. This also keeps the
        // root out of the tree report, as scopes never count calls on it.
        if (p->nCalls == 0)
            p->Flags &= ~(u32)QCONTEXT_FLAG_PRINT;
    };
    context_WalkAny(&s_ContextRoot, 0, Select);
}

static void context_PrintTreeLine(qcontext_node* p, s32 Depth)
{
    if (!(p->Flags & QCONTEXT_FLAG_PRINT))
        return;
    char Lead[CONTEXT_LINE_CHARS];
    s32 n = 0;
    // Keeps the columns aligned: Depth bars, two marks and 18 - Depth fill characters make 20. At
    // depth 3 that is 3 + 2 + 15; beyond depth 18 the lead grows with the depth.
    s32 Fill = 18 - Depth;
    if (Fill < 0)
        Fill = 0;
    bool bLeaf = p->pChild == NULL;
    // The bars stop at 448, and Fill is 0 by then, so the two marks and the terminating zero still
    // fit in Lead.
    for (s32 i = 0; i < Depth && n < CONTEXT_LINE_CHARS - 64; i++)
        Lead[n++] = '|';
    Lead[n++] = bLeaf ? '.' : '*';
    Lead[n++] = bLeaf ? '.' : '-';
    for (s32 i = 0; i < Fill; i++)
        Lead[n++] = bLeaf ? '.' : '-';
    Lead[n] = 0;

    s32 Matched = (p->Flags & QCONTEXT_FLAG_MATCHED) ? 1 : 0;
    s32 Below = (p->Flags & QCONTEXT_FLAG_BELOW_MATCH) ? 1 : 0;
    if (bLeaf)
        context_Emit("%s[%06d].(%09.3f)..................... [%1d%1d] %s\n", Lead, p->nCalls,
                     (double)q_TicksToMs(p->Total), Matched, Below, context_PrintName(p->pName));
    else
        context_Emit("%s[%06d]-(%09.3f)-(%07.3f)-(%08.3f) [%1d%1d] %s\n", Lead, p->nCalls,
                     (double)q_TicksToMs(p->Total), (double)q_TicksToMs(p->Total - p->InChildren),
                     (double)q_TicksToMs(p->InChildren), Matched, Below, context_PrintName(p->pName));
}

static void context_Report()
{
    // Direct children are enough, since each child's Total already includes what lies below it. A
    // node of 5 ms with children of 2 and 1 ms gets InChildren 3 and prints 2 ms as its own time.
    auto SumChildren = [](qcontext_node* p, s32) {
        p->InChildren = 0;
        for (qcontext_node* c = p->pChild; c; c = c->pNext)
            p->InChildren += c->Total;
    };
    context_WalkAny(&s_ContextRoot, 0, SumChildren);

    if (s_ContextSettings.bPrintTree)
    {
        context_Select();
        context_Emit("\n");
        context_Emit("*-----------nCalls-(TotalMs)-(InFunct)-(InChild)---------------*\n");
        auto Print = [](qcontext_node* p, s32 Depth) { context_PrintTreeLine(p, Depth); };
        context_Walk(&s_ContextRoot, 0, Print);
    }

    if (s_ContextSettings.bPrintFlat)
    {
        context_Emit("\n");
        context_Emit("*-------(TotalMs)-(InFunct)-(InChild)--------------------------*\n");
        // Adds each duplicate's numbers to its primary, so nodes of 100 and 200 calls give the
        // primary 300. The tree must be printed before this, because the nodes are changed in
        // place and stay so until q_ContextReset.
        auto Fold = [](qcontext_node* p, s32) {
            if (p->pPrimary)
            {
                p->pPrimary->nCalls += p->nCalls;
                p->pPrimary->Total += p->Total;
                p->pPrimary->InChildren += p->InChildren;
            }
        };
        context_WalkAny(&s_ContextRoot, 0, Fold);
        // The selection has to run again on the folded numbers: those 300 calls pass the default
        // threshold of 250, though neither node did alone.
        context_Select();
        auto Print = [](qcontext_node* p, s32) {
            if (p->pPrimary || !(p->Flags & QCONTEXT_FLAG_PRINT))
                return;
            context_Emit("[%06d]..(%09.3f).(%07.3f).(%08.3f)..%s\n", p->nCalls, (double)q_TicksToMs(p->Total),
                         (double)q_TicksToMs(p->Total - p->InChildren), (double)q_TicksToMs(p->InChildren),
                         context_PrintName(p->pName));
        };
        context_Walk(&s_ContextRoot, 0, Print);
        context_Emit("*--------------------------------------------------------------*\n");
        context_Emit("nNodes   : %d\n", s_ContextNodeCount);
        context_Emit("MemUsed  : %d\n", s_ContextNodeCount * CONTEXT_NODE_REPORT_BYTES);
        context_Emit("*--------------------------------------------------------------*\n");
    }
}

void q_ContextUpdate()
{
    context_ApplyRequests();

    f32 FrameMs = q_TicksToMs(q_GetTime() - s_ContextFrameStart);
    if (!s_bContextSlowFrame && FrameMs > s_ContextSettings.SlowFrameMs)
    {
        // The zero countdown makes the next update run out and clear s_bContextSlowFrame. Until
        // then that flag keeps a second slow frame in a row from forcing another report.
        s_ContextCountdown = 0;
        s_bContextSlowFrame = 1;
        context_Report();
        return;
    }

    // With 20 frames between reports the count goes from 20 to 0 over 20 calls and reaches -1 on
    // the next, so the regular report is due on the 21st update.
    s_ContextCountdown--;
    if (s_ContextCountdown >= 0)
        return;
    s_ContextCountdown = s_ContextSettings.FramesBetweenReports;
    s_bContextSlowFrame = 0;
    if (s_ContextSettings.bReportRequested)
        context_Report();
}

//------------------------------------------------------------------------------
// Dumps and clean-up

bool q_ContextDumpToFile(const char* pFileName)
{
    Q_FILE* pFile = q_fopen(pFileName, "w");
    if (!pFile)
    {
        q_DebugMsg("q_ContextDumpToFile: cannot create \"%s\"\n", pFileName ? pFileName : "(NULL)");
        return false;
    }

    q_fprintf(pFile, "CURRENT CONTEXT STACK:\n");
    if (s_pContextCurrent)
    {
        for (const qcontext_node* p = s_pContextCurrent; p; p = p->pParent)
            q_fprintf(pFile, "%s\n", context_PrintName(p->pName));
    }
    else
    {
        q_fprintf(pFile, "NO CURRENT CONTEXT STACK\n");
    }

    q_fprintf(pFile, "CONTEXT DUMP: %d nodes\n", s_ContextNodeCount);
    auto Line = [pFile](qcontext_node* p, s32 Depth) {
        q_fprintf(pFile, "%*s %6d %3.3f %s\n", Depth * 2, "", p->nCalls, (double)q_TicksToMs(p->Total),
                  context_PrintName(p->pName));
    };
    context_Walk(&s_ContextRoot, 0, Line);
    q_fclose(pFile);
    return true;
}

void q_ContextStackDump(bool bOnScreen, bool bToDebugger)
{
    if (bToDebugger)
    {
        q_DebugMsg("CONTEXT STACK DUMP\n");
        q_DebugMsg("------------------\n");
    }
    s32 Column = 1;
    s32 Row = 1;
    for (const qcontext_node* p = s_pContextCurrent; p; p = p->pParent)
    {
        const char* pName = p->pName ? p->pName : "-UNNAMED-";
        if (bOnScreen)
        {
            // Names are cut to 24 characters and columns are 25 apart, which leaves a gap. The
            // 22nd name lands in column 26, row 1.
            q_printfxy(Column, Row, "%.24s", pName);
            if (++Row > 21)
            {
                Row = 1;
                Column += 25;
            }
        }
        if (bToDebugger)
            q_DebugMsg("%.24s\n", pName);
    }
    if (bToDebugger)
    {
        q_DebugMsg("-------------------------\n");
        q_DebugMsg("END OF CONTEXT STACK DUMP\n");
    }
}

// True when pNode is the current node or one of its ancestors: open scopes
// still point at those.
static bool context_IsOpen(const qcontext_node* pNode)
{
    for (const qcontext_node* p = s_pContextCurrent; p; p = p->pParent)
    {
        if (p == pNode)
            return true;
    }
    return false;
}

// A scope adds its call only when it closes, so an open one may still show 0; hence the
// context_IsOpen test. A freed node takes its whole subtree with it, which can hold no open node,
// because the ancestors of an open node are open too.
static void context_FreeUncalledBelow(qcontext_node* pParent)
{
    // ppLink is the link that leads to p, so a first child and a later sibling are unlinked alike.
    // After a removal it already leads to the next node and must not advance.
    qcontext_node** ppLink = &pParent->pChild;
    while (*ppLink)
    {
        qcontext_node* p = *ppLink;
        if (p->nCalls == 0 && !context_IsOpen(p))
        {
            *ppLink = p->pNext;
            context_FreeSubtree(p);
            continue;
        }
        context_FreeUncalledBelow(p);
        ppLink = &p->pNext;
    }
}

void q_ContextFreeUnused()
{
    // Has to run before the frame's q_ContextReset: just after it all counts are 0, and every node
    // without an open scope would go.
    context_FreeUncalledBelow(&s_ContextRoot);

    // A freed node may have been the primary of others: choose the primaries
    // again from what is left, first node (in list order) of each name.
    auto ClearPrimary = [](qcontext_node* p, s32) { p->pPrimary = NULL; };
    context_WalkAny(&s_ContextRoot, 0, ClearPrimary);
    auto SetPrimary = [](qcontext_node* p, s32) {
        // The search reaches p itself at the latest, so pFirst is not NULL. Each node searches
        // from the root, so the cost grows with the square of the node count.
        qcontext_node* pFirst = context_FindByName(&s_ContextRoot, p->pName, NULL);
        p->pPrimary = (pFirst == p) ? NULL : pFirst;
    };
    context_WalkAny(&s_ContextRoot, 0, SetPrimary);

    q_ContextReset();
}

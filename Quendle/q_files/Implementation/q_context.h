// The hierarchical profiler: qcontext scopes build a call tree of named nodes
// and, while timing is on, add their time and calls to it; q_ContextUpdate
// decides once a frame whether to print a report. Main thread only: scopes
// opened on any other thread do nothing.
#pragma once

#include "q_time.h"

// One node per distinct call path. Nodes are matched by name pointer.
struct qcontext_node
{
    const char* pName;
    qcontext_node* pParent;
    qcontext_node* pNext;  // next sibling; newest first
    qcontext_node* pChild; // first child; newest first
    qtick Total;
    s32 nCalls;
    qcontext_node* pPrimary; // first node with the same name (any case), NULL when this is it
    qtick InChildren;        // sum of the children's totals, computed for reports
    u32 Flags;               // QCONTEXT_FLAG_*
};

enum
{
    QCONTEXT_FLAG_PRINT = 0x1,       // selected for the report
    QCONTEXT_FLAG_MATCHED = 0x2,     // the name matched the name filter (or mark all)
    QCONTEXT_FLAG_BELOW_MATCH = 0x4, // lies below a matched node
};

// Channel of the report lines on the channelled q_DebugMsg.
#define QCONTEXT_REPORT_CHANNEL 7

// Report switches; q_ContextInit restores these defaults.
struct qcontext_settings
{
    s32 bPrintTree;
    s32 bPrintFlat;
    s32 bPrintAll;
    s32 bPrintMatched;
    s32 bHideMatched;
    s32 bBelowMatchCounts; // bit 2 counts as a match
    s32 bTimeThreshold;
    f32 TimeThresholdMs;   // nodes with less total time are not printed
    s32 bCallThreshold;
    s32 CallThreshold;     // nodes with this many calls are printed anyway
    f32 SlowFrameMs;       // a longer frame forces a report
    s32 FramesBetweenReports;
    s32 bReportRequested;  // report when the countdown runs out
};

// A named scope. The name must outlive the profiler (a literal): nodes keep
// the pointer.
class qcontext
{
public:
    explicit qcontext(const char* pName);
    ~qcontext();
    qcontext(const qcontext&) = delete;
    qcontext& operator=(const qcontext&) = delete;

private:
    qtick m_Start;
    qcontext_node* m_pNode; // the node this scope entered; NULL when it did nothing
    s32 m_bTimed;
};

// True when a scope opened now on this thread would enter the call tree
// (the profiler is on and this is its thread): code that opens many scopes
// for nothing can skip them when it is false.
bool q_ContextIsRecording();

void q_ContextInit(); // boot; frees any earlier tree; the calling thread becomes the profiler's
void q_ContextKill();
void q_ContextTimingOn();
void q_ContextTimingOff();
void q_ContextReset();  // start of every frame
void q_ContextUpdate(); // once per frame, before q_ContextReset

// Requests applied by the next q_ContextUpdate.
void q_ContextMarkAll();
void q_ContextUnmarkAll();
void q_ContextSetNameFilter(const char* pFilter); // up to 64 characters

qcontext_settings& q_ContextSettings();

bool q_ContextDumpToFile(const char* pFileName);
void q_ContextStackDump(bool bOnScreen, bool bToDebugger);
void q_ContextFreeUnused();

const qcontext_node* q_ContextGetRoot();
const qcontext_node* q_ContextGetCurrent();
s32 q_ContextGetNodeCount();

// Test hook: report lines go to pOutput instead of the report channel (NULL
// restores the channel).
typedef void (*q_context_output_fn)(const char* pLine);
void q_ContextSetOutputForTests(q_context_output_fn pOutput);

// Writer of typed text property files.
//
// A section is written as: the header line "[ name : count ]" (or
// "[ name ]"), " { names }" with each field text padded to its width, a
// comment line of dashes, then the value lines, each starting with three
// blanks. Every value column is as wide as its widest value (plus one blank
// before a following letter of the same field); numeric values get a leading
// blank in columns that hold a negative value so the digits line up. Every
// 80th line, when 10 or more lines follow, the names are repeated in comments.
#include "Quendle/Auxiliary/Parsing/TextOut.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_quaternion.h"
#include "q_string.h"
#include "q_vector.h"

// Builds one section at a time in memory and writes it out whole, because the column widths are
// known only once its last line is in. AddHeader starts a section. The typed Add calls go through
// AddField or AddFieldArray to AddSlots, which stores each value as text and widens its column.
// AddEndLine counts lines, and the last expected one runs WriteSection, which lays out the
// columns, writes them to m_pFile and clears the shared state. The first line fixes the fields, so
// later lines must add the same ones in the same order.
struct textout_field
{
    std::string Text;    // "name:letters", letters folded to lower case
    std::string Letters; // the letters alone
    // Set per letter once a value in that column is negative, and kept for the whole section.
    bool Neg[TEXTOUT_MAX_LETTERS] = {};
    s32 Width[TEXTOUT_MAX_LETTERS] = {};
    // Width of the whole column, blanks after it included; set by WriteSection.
    s32 Total = 0;
};

// One formatted value. It is found by offset, not by pointer, since the text buffer may move as it
// grows.
struct textout_value
{
    s32 Offset;  // of its text in the section's text buffer
    s32 Length;
    s32 Field;
    s32 Letter;
    // True for GUIDs as well as numbers; only strings and unknown letters are false.
    bool bNumeric;
};

// Everything that belongs to the section being built, so assigning a fresh state() resets it in
// one step.
struct text_out::state
{
    std::string HeaderLine;
    std::string SectionName;
    s32 Expected = 0;  // lines the section expects
    s32 Ended = 0;     // lines ended so far
    // Index of the field the next AddSlots call must match; a refused field does not advance it.
    s32 FieldInLine = 0;
    bool bActive = false;
    std::vector<textout_field> Fields;
    std::vector<textout_value> Values;
    std::string Text;
};

text_out::text_out() : m_pState(new state) {}

text_out::~text_out()
{
    // Must come before the delete, since CloseFile still reads and resets the state.
    CloseFile();
    delete m_pState;
}

void text_out::Error(const char* pFormat, ...)
{
    char Buffer[512];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Buffer, sizeof(Buffer), pFormat, Args);
    va_end(Args);
    m_ErrorCount++;
    q_DebugMsg("text_out: section %s: %s\n", m_pState->SectionName.c_str(), Buffer);
}

bool text_out::OpenFile(const char* pFileName)
{
    // Runs before the new file is opened, so the previous file is closed even when the open fails.
    // With no file, sections are still checked and formatted, but WriteSection writes nothing.
    CloseFile();
    m_pFile = q_fopen(pFileName, "wt");
    if (!m_pFile)
    {
        q_DebugMsg("text_out::OpenFile: cannot create %s\n", pFileName ? pFileName : "(NULL)");
        return false;
    }
    return true;
}

// Takes over pFile: CloseFile, and with it the destructor or a later OpenFile, closes it.
void text_out::SetFile(Q_FILE* pFile)
{
    CloseFile();
    m_pFile = pFile;
}

void text_out::CloseFile()
{
    state& S = *m_pState;
    // A finished section was already written and cleared, so an active one here is short of lines
    // and is dropped. The report comes before the reset because it prints the section's name.
    if (S.bActive && S.Ended < S.Expected)
        Error("closed after %d of %d lines; the section is not written", S.Ended, S.Expected);
    S = state();
    if (m_pFile)
        q_fclose(m_pFile);
    // Keeps a second CloseFile, such as the destructor's, from closing the handle again.
    m_pFile = nullptr;
}

// A negative Count writes a header without a count and expects exactly one line. Zero expects
// none, and a positive Count that many AddEndLine calls.
void text_out::AddHeader(const char* pName, s32 Count)
{
    state& S = *m_pState;
    if (S.bActive && S.Ended < S.Expected)
        Error("a new header after %d of %d lines; the section is not written", S.Ended, S.Expected);
    S = state();
    S.SectionName = pName ? pName : "";
    // 255 is also the longest name the reader takes, and it keeps the header within Line even with
    // a ten-digit count.
    if (S.SectionName.size() > 255)
    {
        Error("name longer than 255 characters cut");
        S.SectionName.resize(255);
    }
    char Line[300];
    if (Count < 0)
        std::snprintf(Line, sizeof(Line), "[ %s ]\n", S.SectionName.c_str());
    else
        std::snprintf(Line, sizeof(Line), "[ %s : %d ]\n", S.SectionName.c_str(), Count);
    S.HeaderLine = Line;
    S.Expected = Count < 0 ? 1 : Count;
    S.bActive = true;
    S.Text.reserve(327680);
    // No AddEndLine will come to trigger the write, so the header and its empty name list go out
    // now.
    if (Count == 0)
        WriteSection();
}

// The arguments must match the letters in type and order: an s32 for d, a floating value for f, a
// string for s, and two u32 for g, low word first.
void text_out::AddField(const char* pFieldText, ...)
{
    // Without a colon n stays 0 and no argument is read; AddSlots then reports the field.
    const char* pColon = pFieldText ? q_strchr(pFieldText, ':') : nullptr;
    s32 n = pColon ? q_strlen(pColon + 1) : 0;
    if (n > TEXTOUT_MAX_LETTERS)
        n = TEXTOUT_MAX_LETTERS;
    text_slot Slots[TEXTOUT_MAX_LETTERS];
    va_list Args;
    va_start(Args, pFieldText);
    for (s32 i = 0; i < n; ++i)
    {
        switch (q_tolower(pColon[1 + i]))
        {
        // AddSlots prints integers from W[1], the word that holds the high half of a GUID.
        case 'd': Slots[i].W[0] = 0; Slots[i].W[1] = va_arg(Args, s32); break;
        case 'f': Slots[i].F = va_arg(Args, f64); break;
        case 's': Slots[i].pS = va_arg(Args, const char*); break;
        case 'g':
            Slots[i].W[0] = static_cast<s32>(va_arg(Args, u32));
            Slots[i].W[1] = static_cast<s32>(va_arg(Args, u32));
            break;
        default: Slots[i].F = 0.0; break; // an unknown letter takes no argument
        }
    }
    va_end(Args);
    AddSlots(pFieldText, n, Slots);
}

void text_out::AddFieldArray(const char* pFieldText, s32 Count, const text_slot* pSlots)
{
    const char* pColon = pFieldText ? q_strchr(pFieldText, ':') : nullptr;
    s32 n = pColon ? q_strlen(pColon + 1) : 0;
    if (n > TEXTOUT_MAX_LETTERS)
        n = TEXTOUT_MAX_LETTERS;
    text_slot Slots[TEXTOUT_MAX_LETTERS];
    for (s32 i = 0; i < n; ++i)
    {
        if (pSlots && i < Count)
            Slots[i] = pSlots[i];
        else
        {
            // Letters beyond the given slots get empty values.
            s32 Letter = q_tolower(pColon[1 + i]);
            if (Letter == 's')
                Slots[i].pS = "";
            else if (Letter == 'f')
                Slots[i].F = 0.0;
            else
                Slots[i].W[0] = Slots[i].W[1] = 0;
        }
    }
    AddSlots(pFieldText, n, Slots);
}

// Count must be the number of letters after the colon, cut to TEXTOUT_MAX_LETTERS, as both callers
// compute it. A refused field leaves the columns and the line's position unchanged.
void text_out::AddSlots(const char* pFieldText, s32 Count, const text_slot* pSlots)
{
    state& S = *m_pState;
    if (!S.bActive || S.Ended >= S.Expected)
    {
        Error("field %s added outside a section's lines; ignored", pFieldText ? pFieldText : "(NULL)");
        return;
    }
    const char* pColon = pFieldText ? q_strchr(pFieldText, ':') : nullptr;
    if (!pColon)
    {
        Error("field %s has no type letters; ignored", pFieldText ? pFieldText : "(NULL)");
        return;
    }
    if (q_strlen(pColon + 1) > TEXTOUT_MAX_LETTERS)
        Error("field %s has more than %d letters; the rest are dropped", pFieldText, TEXTOUT_MAX_LETTERS);

    // Only the letters are folded: "Pos:FFF" becomes "Pos:fff".
    std::string Text(pFieldText, static_cast<size_t>(pColon - pFieldText) + 1);
    for (s32 i = 0; i < Count; ++i)
        Text += static_cast<char>(q_tolower(pColon[1 + i]));

    s32 Field = S.FieldInLine;
    // While the first line is open, each accepted field defines a new column, so FieldInLine
    // equals the number of fields and Field is the index of the one pushed here.
    if (S.Ended == 0)
    {
        if (static_cast<s32>(S.Fields.size()) >= TEXTOUT_MAX_FIELDS)
        {
            Error("more than %d fields; %s ignored", TEXTOUT_MAX_FIELDS, pFieldText);
            return;
        }
        textout_field F;
        F.Text = Text;
        F.Letters = Text.substr(Text.find(':') + 1);
        // Names and letters are compared without regard to case. If the first line has a, b and a
        // later one adds a, c, b, then c is ignored and b still lands in its own column.
        S.Fields.push_back(F);
    }
    else if (Field >= static_cast<s32>(S.Fields.size()) || q_stricmp(S.Fields[Field].Text.c_str(), Text.c_str()) != 0)
    {
        Error("line %d adds %s where the first line has %s; ignored", S.Ended + 1, pFieldText,
              Field < static_cast<s32>(S.Fields.size()) ? S.Fields[Field].Text.c_str() : "no field");
        return;
    }
    textout_field& F = S.Fields[Field];

    for (s32 i = 0; i < Count; ++i)
    {
        char Buffer[300];
        bool bNumeric = true;
        bool bNegative = false;
        switch (F.Letters[i])
        {
        case 'd':
            std::snprintf(Buffer, sizeof(Buffer), "%d", pSlots[i].W[1]);
            bNegative = pSlots[i].W[1] < 0;
            break;
        case 'f':
            std::snprintf(Buffer, sizeof(Buffer), "%f", pSlots[i].F);
            bNegative = pSlots[i].F < 0.0;
            break;
        case 'g':
            // High word first, in quotes: low word 2 and high word 1 give "00000001:00000002".
            std::snprintf(Buffer, sizeof(Buffer), "\"%08X:%08X\"", static_cast<u32>(pSlots[i].W[1]),
                          static_cast<u32>(pSlots[i].W[0]));
            break;
        case 's':
        {
            // The format has no escapes: a quote inside a string would end it
            // early and spoil the rest of the file, so it becomes a '.
            std::string Value = pSlots[i].pS ? pSlots[i].pS : "";
            if (Value.size() > static_cast<size_t>(TEXTOUT_MAX_STRING))
            {
                Error("string of %s longer than %d characters cut", pFieldText, TEXTOUT_MAX_STRING);
                Value.resize(TEXTOUT_MAX_STRING);
            }
            for (char& c : Value)
                if (c == '"')
                    c = '\'';
            std::snprintf(Buffer, sizeof(Buffer), "\"%s\"", Value.c_str());
            bNumeric = false;
            break;
        }
        default:
            Buffer[0] = 0;
            bNumeric = false;
            break;
        }
        if (bNegative)
            F.Neg[i] = true;
        s32 Length = q_strlen(Buffer);
        // A numeric value without a minus reserves a blank for the sign, and each letter but the
        // last reserves a separator. As the first of three letters, 1.500000 needs 8 + 1 + 1 = 10
        // and -1.500000 needs 9 + 0 + 1 = 10.
        s32 Width = Length + ((bNumeric && Buffer[0] != '-') ? 1 : 0) + (i + 1 < Count ? 1 : 0);
        if (Width > F.Width[i])
            F.Width[i] = Width;
        textout_value V;
        V.Offset = static_cast<s32>(S.Text.size());
        V.Length = Length;
        V.Field = Field;
        V.Letter = i;
        V.bNumeric = bNumeric;
        S.Text.append(Buffer, static_cast<size_t>(Length));
        // Values are stored line by line, field by field, letter by letter; WriteSection relies on
        // that order.
        S.Values.push_back(V);
    }
    S.FieldInLine++;
}

void text_out::AddEndLine()
{
    state& S = *m_pState;
    if (!S.bActive || S.Ended >= S.Expected)
    {
        Error("line ended outside a section's lines; ignored");
        return;
    }
    if (S.Ended > 0)
    {
        // A line that left out fields of the first line gets empty values, so
        // the columns and the reader stay in step.
        s32 nFields = static_cast<s32>(S.Fields.size());
        if (S.FieldInLine < nFields)
        {
            Error("line %d has %d of %d fields; the rest are written empty", S.Ended + 1, S.FieldInLine, nFields);
            while (S.FieldInLine < nFields)
            {
                // The field's own text always matches the first line, so each call advances
                // FieldInLine and the loop ends.
                const textout_field& F = S.Fields[S.FieldInLine];
                AddFieldArray(F.Text.c_str(), 0, nullptr);
            }
        }
    }
    else
    {
        // The first line shows how many values a line holds: 7 values and 100 expected lines
        // reserve 700.
        size_t PerLine = S.Values.size() ? S.Values.size() : 1;
        S.Values.reserve(PerLine * static_cast<size_t>(S.Expected));
    }
    S.Ended++;
    S.FieldInLine = 0;
    // WriteSection clears the state, so nothing after it may rely on the section.
    if (S.Ended == S.Expected)
        WriteSection();
}

void text_out::WriteSection()
{
    state& S = *m_pState;
    std::string Out = S.HeaderLine;

    std::string Names;
    std::vector<s32> Starts;
    for (textout_field& F : S.Fields)
    {
        s32 Sum = 0;
        for (size_t i = 0; i < F.Letters.size(); ++i)
            Sum += F.Width[i];
        // At least three blanks follow the values, and at least one follows the name. For
        // "pos:fff" with widths 10, 10 and 9 the total is 32; "visible:d" with width 2 takes 10
        // from its text, not 5.
        F.Total = Sum + 3;
        if (F.Total < static_cast<s32>(F.Text.size()) + 1)
            F.Total = static_cast<s32>(F.Text.size()) + 1;
        Starts.push_back(static_cast<s32>(Names.size()));
        Names += F.Text;
        Names.append(static_cast<size_t>(F.Total) - F.Text.size(), ' ');
    }
    std::string Dashes(Names.size(), '-');
    // Blanks the character before each later field, so every column has its own run of dashes. The
    // index cannot fall below zero, as a column is at least one character wide.
    for (size_t i = 1; i < Starts.size(); ++i)
        Dashes[static_cast<size_t>(Starts[i]) - 1] = ' ';

    Out += " { " + Names + " }\n";
    // The three trailing blanks open the first value line. They match the width of " { " and "//
    // ", which keeps values under their names.
    Out += "// " + Dashes + "\n   ";

    size_t PerLine = 0;
    for (const textout_field& F : S.Fields)
        PerLine += F.Letters.size();
    s32 nLines = S.Expected;
    // Runs on through all lines and is never reset, following the order in which AddSlots stored
    // the values.
    size_t v = 0;
    for (s32 Line = 0; Line < nLines; ++Line)
    {
        for (size_t f = 0; f < S.Fields.size(); ++f)
        {
            const textout_field& F = S.Fields[f];
            s32 Used = 0;
            for (size_t l = 0; l < F.Letters.size() && v < S.Values.size(); ++l, ++v)
            {
                const textout_value& V = S.Values[v];
                const char* pText = S.Text.data() + V.Offset;
                s32 Start = static_cast<s32>(Out.size());
                // Uses the blank that AddSlots reserved in the width: a column holding -1 and 2
                // shows "-1" and " 2".
                if (F.Neg[l] && V.bNumeric && pText[0] != '-')
                    Out += ' ';
                Out.append(pText, static_cast<size_t>(V.Length));
                s32 Written = static_cast<s32>(Out.size()) - Start;
                if (Written < F.Width[l])
                    Out.append(static_cast<size_t>(F.Width[l] - Written), ' ');
                Used += Written > F.Width[l] ? Written : F.Width[l];
            }
            if (Used < F.Total)
                Out.append(static_cast<size_t>(F.Total - Used), ' ');
        }
        s32 Done = Line + 1;
        if (Done % 80 == 0 && nLines - Done >= 10)
        {
            Out += "\n";
            Out += "// " + Dashes + "\n";
            Out += "// " + Names + "\n";
            Out += "// " + Dashes + "\n   ";
        }
        else
            Out += "\n   ";
    }
    Out += "\n";
    (void)PerLine;

    if (m_pFile && !Out.empty())
    {
        s32 Size = static_cast<s32>(Out.size());
        // The element size is 1, so the result counts bytes. After a short write the section is
        // still cleared and not tried again.
        if (q_fwrite(Out.data(), 1, Size, m_pFile) != Size)
            Error("short write of %d bytes", Size);
    }
    // The name outlives the reset so that errors raised before the next AddHeader still say which
    // section they follow.
    std::string Name = S.SectionName;
    S = state();
    S.SectionName = Name;
}

void text_out::AddVector3(const char* pName, const vector3& V)
{
    qfs Text("%s:fff", pName);
    AddField(Text, static_cast<f64>(V.x), static_cast<f64>(V.y), static_cast<f64>(V.z));
}

void text_out::AddColor(const char* pName, const qcolor& C)
{
    qfs Text("%s:dddd", pName);
    AddField(Text, static_cast<s32>(C.R), static_cast<s32>(C.G), static_cast<s32>(C.B), static_cast<s32>(C.A));
}

void text_out::AddF32(const char* pName, f32 F)
{
    qfs Text("%s:f", pName);
    AddField(Text, static_cast<f64>(F));
}

void text_out::AddS32(const char* pName, s32 I)
{
    qfs Text("%s:d", pName);
    AddField(Text, I);
}

// A null pStr is written as an empty string.
void text_out::AddString(const char* pName, const char* pStr)
{
    qfs Text("%s:s", pName);
    AddField(Text, pStr);
}

void text_out::AddBBox(const char* pName, const bbox& B)
{
    qfs Text("%s:ffffff", pName);
    AddField(Text, static_cast<f64>(B.Min.x), static_cast<f64>(B.Min.y), static_cast<f64>(B.Min.z),
             static_cast<f64>(B.Max.x), static_cast<f64>(B.Max.y), static_cast<f64>(B.Max.z));
}

// The file holds degrees, which the reader's GetRadian3 turns back into radians; a Pitch of Q_PI /
// 2 is written as about 90.
void text_out::AddRadian3(const char* pName, const radian3& R)
{
    qfs Text("%s:fff", pName);
    const f32 RadToDeg = 180.0f / Q_PI;
    AddField(Text, static_cast<f64>(R.Pitch * RadToDeg), static_cast<f64>(R.Yaw * RadToDeg),
             static_cast<f64>(R.Roll * RadToDeg));
}

void text_out::AddQuaternion(const char* pName, const quaternion& Q)
{
    qfs Text("%s:ffff", pName);
    AddField(Text, static_cast<f64>(Q.x), static_cast<f64>(Q.y), static_cast<f64>(Q.z), static_cast<f64>(Q.w));
}

// Any nonzero value is written as 1.
void text_out::AddBool(const char* pName, qbool B)
{
    qfs Text("%s:d", pName);
    AddField(Text, B ? 1 : 0);
}

// Passes the low word first, as AddField expects for g, although the text shows the high word
// first.
void text_out::AddGuid(const char* pName, u64 G)
{
    qfs Text("%s:g", pName);
    AddField(Text, static_cast<u32>(G), static_cast<u32>(G >> 32));
}

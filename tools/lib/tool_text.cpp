// Typed text files through text_in and text_out for the data tools.
#include "tool_text.h"

#include <cstdarg>
#include <cstdio>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/TextOut.h"

namespace
{
// A reader that keeps every message it reports.
class text_collecting_reader : public text_in
{
public:
    // Errors is held by reference and must outlive the reader. Name is only the prefix of the
    // messages.
    explicit text_collecting_reader(std::vector<std::string>& Errors, const std::string& Name)
        : m_Errors(Errors), m_Name(Name)
    {
    }

    // Stores messages as "name(line): text", with the line the reader has reached. A message
    // longer than 511 characters is cut by vsnprintf. The format is argument 2 for the attribute
    // because the hidden this pointer is argument 1.
    bool ReportError(const char* pFormat, ...) override Q_PRINTF_FORMAT(2, 3)
    {
        char Buffer[512];
        va_list Args;
        va_start(Args, pFormat);
        std::vsnprintf(Buffer, sizeof(Buffer), pFormat, Args);
        va_end(Args);
        m_Errors.push_back(m_Name + "(" + std::to_string(GetLine()) + "): " + Buffer);
        return false;
    }

private:
    std::vector<std::string>& m_Errors;
    std::string m_Name;
};

// Shared by the file and memory readers, which open the source first. Each turn takes one header,
// copies its field names and types, then reads its records. Sections are appended, so what the
// caller's list already holds stays.
bool text_ReadAll(text_collecting_reader& Reader, std::vector<tool_text_section>& Sections,
                  std::vector<std::string>& Errors)
{
    // The list may already hold messages from earlier reads, so success means that it did not
    // grow, not that it is empty.
    size_t Before = Errors.size();
    while (Reader.ReadHeader())
    {
        tool_text_section S;
        S.Name = Reader.GetHeaderName();
        S.Count = Reader.GetHeaderCount();
        for (int f = 0; f < Reader.GetFieldCount(); ++f)
        {
            char Types[TEXTIN_MAX_TYPES + 1];
            Reader.GetFieldTypeStr(f, Types);
            S.FieldNames.push_back(Reader.GetFieldName(f));
            S.FieldTypes.push_back(Types);
        }
        // A negative count stands for a header without one, which is followed by a single record.
        int nRecords = S.Count < 0 ? 1 : S.Count;
        for (int r = 0; r < nRecords; ++r)
        {
            // A failed record ends this section only; the records read so far are kept and S.Count
            // still holds the header's number, so the two can differ.
            if (!Reader.ReadFields())
                break;
            std::vector<nlohmann::ordered_json> Record;
            for (int f = 0; f < Reader.GetFieldCount(); ++f)
            {
                nlohmann::ordered_json Values = nlohmann::ordered_json::array();
                // Values are fetched by their place among those of the same letter, hence one
                // counter per letter. For types "fdf" the calls ask for float 0, integer 0 and
                // float 1. The counters start again for each field.
                int nF = 0, nD = 0, nS = 0;
                for (char Letter : S.FieldTypes[static_cast<size_t>(f)])
                {
                    switch (Letter)
                    {
                    // Widening to double loses nothing, though the JSON may show more digits: 0.1
                    // as a float reads 0.10000000149011612.
                    case 'f': Values.push_back(static_cast<double>(Reader.GetRecordF32(f, nF++))); break;
                    case 'd': Values.push_back(Reader.GetRecordS32(f, nD++)); break;
                    case 's': Values.push_back(Reader.GetRecordString(f, nS++)); break;
                    case 'g':
                    {
                        // Written as text, high half first: 0x0000000A00000010 becomes
                        // "0000000A:00000010". That is 17 characters, which fits the buffer with
                        // its closing zero. tool_TextWrite parses the same form.
                        unsigned long long G = Reader.GetRecordGuid(f);
                        char Buffer[24];
                        std::snprintf(Buffer, sizeof(Buffer), "%08X:%08X", static_cast<unsigned>(G >> 32),
                                      static_cast<unsigned>(G));
                        Values.push_back(Buffer);
                        break;
                    }
                    default: break;
                    }
                }
                // One array per field, even for a single value, so a record lines up with
                // FieldNames by index.
                Record.push_back(Values);
            }
            S.Records.push_back(Record);
        }
        Sections.push_back(S);
    }
    return Errors.size() == Before;
}
} // namespace

bool tool_TextRead(const char* pFileName, std::vector<tool_text_section>& Sections, std::vector<std::string>& Errors)
{
    // The placeholder keeps std::string from being built from a null pointer; OpenFile still gets
    // the pointer as it came.
    text_collecting_reader Reader(Errors, pFileName ? pFileName : "(NULL)");
    if (!Reader.OpenFile(pFileName))
        return false;
    return text_ReadAll(Reader, Sections, Errors);
}

bool tool_TextReadMemory(const std::string& Text, std::vector<tool_text_section>& Sections,
                         std::vector<std::string>& Errors)
{
    // "<text>" takes the place of a file name in the messages. The reader gets a pointer into
    // Text, which stays valid through the read because the caller's string outlives this call.
    text_collecting_reader Reader(Errors, "<text>");
    if (!Reader.OpenMemory(Text.data(), static_cast<s32>(Text.size())))
        return false;
    return text_ReadAll(Reader, Sections, Errors);
}

// Values are checked while they are written, after the file has been opened, so a refusal can come
// when earlier sections or records have already been passed to Out.
bool tool_TextWrite(const char* pFileName, const std::vector<tool_text_section>& Sections, std::string& Error)
{
    text_out Out;
    if (!Out.OpenFile(pFileName))
    {
        Error = std::string("cannot create ") + (pFileName ? pFileName : "(NULL)");
        return false;
    }
    for (const tool_text_section& S : Sections)
    {
        // The count goes out as stored and is not worked out from Records; whoever builds a
        // section has to keep the two in step.
        Out.AddHeader(S.Name.c_str(), S.Count);
        for (const std::vector<nlohmann::ordered_json>& Record : S.Records)
        {
            for (size_t f = 0; f < S.FieldNames.size() && f < Record.size(); ++f)
            {
                const std::string& Types = S.FieldTypes[f];
                std::string Text = S.FieldNames[f] + ":" + Types;
                std::vector<text_slot> Slots(Types.size());
                // Sized once and not grown afterwards: the slots point into these strings through
                // c_str, and both must stay in place until AddFieldArray has run.
                std::vector<std::string> Strings(Types.size());
                const nlohmann::ordered_json& Values = Record[f];
                if (!Values.is_array() || Values.size() != Types.size())
                {
                    Error = "section " + S.Name + ": field " + Text + " needs one value per letter";
                    return false;
                }
                for (size_t l = 0; l < Types.size(); ++l)
                {
                    const nlohmann::ordered_json& V = Values[l];
                    bool bOk = true;
                    switch (Types[l])
                    {
                    case 'f':
                        // Accepts whole numbers as well, so 1 will do for 1.0. The `d` case is
                        // stricter and refuses 1.0.
                        bOk = V.is_number();
                        Slots[l].F = bOk ? V.get<double>() : 0.0;
                        break;
                    case 'd':
                        bOk = V.is_number_integer();
                        // An integer travels in the second word with the first one zero, while a
                        // `g` value fills both, low half first.
                        Slots[l].W[0] = 0;
                        Slots[l].W[1] = bOk ? static_cast<s32>(V.get<s64>()) : 0;
                        break;
                    case 's':
                        bOk = V.is_string();
                        Strings[l] = bOk ? V.get<std::string>() : std::string();
                        Slots[l].pS = Strings[l].c_str();
                        break;
                    case 'g':
                    {
                        unsigned Hi = 0, Lo = 0;
                        // Both halves must parse as hexadecimal: "0000000A:00000010" gives Hi 10
                        // and Lo 16. Text without the colon yields one match at most and is
                        // refused.
                        bOk = V.is_string() && std::sscanf(V.get<std::string>().c_str(), "%8x:%8x", &Hi, &Lo) == 2;
                        Slots[l].W[0] = static_cast<s32>(Lo);
                        Slots[l].W[1] = static_cast<s32>(Hi);
                        break;
                    }
                    default: break;
                    }
                    if (!bOk)
                    {
                        Error = "section " + S.Name + ": field " + Text + ": value " + std::to_string(l) +
                                " does not fit its letter";
                        return false;
                    }
                }
                Out.AddFieldArray(Text.c_str(), static_cast<s32>(Slots.size()), Slots.data());
            }
            // Ends the record once its fields are added, so a record without fields still gets its
            // own line end.
            Out.AddEndLine();
        }
    }
    Out.CloseFile();
    return true;
}

nlohmann::ordered_json tool_TextToJson(const std::vector<tool_text_section>& Sections)
{
    using json = nlohmann::ordered_json;
    json J;
    // A label for readers of the JSON; tool_TextFromJson does not look at it.
    J["format"] = "dumkin typed text";
    json Array = json::array();
    for (const tool_text_section& S : Sections)
    {
        json JS;
        JS["name"] = S.Name;
        // Null stands for "no count", so a negative number does not appear in the JSON.
        JS["count"] = S.Count < 0 ? json(nullptr) : json(S.Count);
        json Fields = json::array();
        for (size_t f = 0; f < S.FieldNames.size(); ++f)
            Fields.push_back(json{{"name", S.FieldNames[f]}, {"types", S.FieldTypes[f]}});
        JS["fields"] = Fields;
        json Records = json::array();
        for (const std::vector<json>& Record : S.Records)
            Records.push_back(json(Record));
        JS["records"] = Records;
        Array.push_back(JS);
    }
    J["sections"] = Array;
    return J;
}

// Checks names, types and the number of fields per record, but not whether values fit their
// letters; tool_TextWrite does that. Sections is cleared first, and after a failure holds the
// sections completed before the bad one.
bool tool_TextFromJson(const nlohmann::ordered_json& J, std::vector<tool_text_section>& Sections, std::string& Error)
{
    Sections.clear();
    if (!J.is_object() || !J.contains("sections") || !J["sections"].is_array())
    {
        Error = "the JSON has no \"sections\" array";
        return false;
    }
    for (const nlohmann::ordered_json& JS : J["sections"])
    {
        tool_text_section S;
        if (!JS.is_object() || !JS.contains("name") || !JS["name"].is_string())
        {
            Error = "a section has no \"name\" text";
            return false;
        }
        S.Name = JS["name"].get<std::string>();
        // A missing "count" reads as null, and both leave S.Count at its default. The value call
        // needs an object, which the check above has ensured.
        const nlohmann::ordered_json Count = JS.value("count", nlohmann::ordered_json());
        if (Count.is_number_integer())
            S.Count = Count.get<int>();
        else if (!Count.is_null())
        {
            Error = "section " + S.Name + ": \"count\" is neither a whole number nor null";
            return false;
        }
        // A missing "fields" or "records" counts as an empty list.
        for (const nlohmann::ordered_json& F : JS.value("fields", nlohmann::ordered_json::array()))
        {
            if (!F.is_object() || !F.contains("name") || !F["name"].is_string() || !F.contains("types") ||
                !F["types"].is_string())
            {
                Error = "section " + S.Name + ": a field needs a \"name\" and \"types\" text";
                return false;
            }
            S.FieldNames.push_back(F["name"].get<std::string>());
            S.FieldTypes.push_back(F["types"].get<std::string>());
        }
        for (const nlohmann::ordered_json& R : JS.value("records", nlohmann::ordered_json::array()))
        {
            // Keeps the rule that a record has exactly as many value arrays as the section has
            // fields, on which tool_TextToListing relies when it indexes FieldNames.
            if (!R.is_array() || R.size() != S.FieldNames.size())
            {
                Error = "section " + S.Name + ": a record needs one value array per field";
                return false;
            }
            S.Records.push_back(std::vector<nlohmann::ordered_json>(R.begin(), R.end()));
        }
        Sections.push_back(S);
    }
    return true;
}

// Values are printed as compact JSON, so a record line looks like "  record 0: Pos=[1.0,2.0]
// Id=[7]". Records are numbered from 0 within their section. A record must not hold more value
// arrays than there are field names.
std::string tool_TextToListing(const std::vector<tool_text_section>& Sections)
{
    std::string Out;
    for (const tool_text_section& S : Sections)
    {
        Out += "section " + S.Name + (S.Count < 0 ? std::string(" (no count)") : " : " + std::to_string(S.Count)) + "\n";
        for (size_t f = 0; f < S.FieldNames.size(); ++f)
            Out += "  field " + S.FieldNames[f] + ":" + S.FieldTypes[f] + "\n";
        for (size_t r = 0; r < S.Records.size(); ++r)
        {
            Out += "  record " + std::to_string(r) + ":";
            for (size_t f = 0; f < S.Records[r].size(); ++f)
                Out += " " + S.FieldNames[f] + "=" + S.Records[r][f].dump();
            Out += "\n";
        }
    }
    return Out;
}

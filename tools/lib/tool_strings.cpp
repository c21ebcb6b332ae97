// String table files for the data tools.
#include "tool_strings.h"

#include <algorithm>
#include <cstdio>

#include "Support/Base/StringMgr/StringMgr.h"
#include "tool_log.h"

namespace
{
// Shifting makes the order little-endian on any host: 0x00000102 is stored as 02 01 00 00.
void strings_PutU32(std::vector<std::uint8_t>& Out, std::uint32_t v)
{
    for (int i = 0; i < 4; i++)
        Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes low byte first and ends with a zero unit, so "Hi" becomes 48 00 69 00 00 00. The empty
// text still takes two bytes.
void strings_PutText(std::vector<std::uint8_t>& Out, const std::u16string& Text)
{
    for (char16_t c : Text)
    {
        Out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        Out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    Out.push_back(0);
    Out.push_back(0);
}

std::u16string strings_Widen(const std::string& Key)
{
    std::u16string w;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended where char
    // is signed.
    for (char c : Key)
        w.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return w;
}
} // namespace

// Decodes one sequence per turn: the lead byte gives the length and top bits, and each following
// byte adds six bits. A lone continuation byte or a lead of 0xF8 and above matches no pattern and
// fails. On failure Out holds the part converted before the bad sequence.
bool tool_Utf8ToUtf16(const std::string& In, std::u16string& Out)
{
    Out.clear();
    size_t i = 0;
    while (i < In.size())
    {
        unsigned char c = static_cast<unsigned char>(In[i]);
        std::uint32_t cp;
        int More;
        if (c < 0x80)
        {
            cp = c;
            More = 0;
        }
        else if ((c & 0xE0) == 0xC0)
        {
            cp = c & 0x1F;
            More = 1;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            cp = c & 0x0F;
            More = 2;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            cp = c & 0x07;
            More = 3;
        }
        else
            return false;
        // i + More is the index of the sequence's last byte, so it has to lie inside the text
        // before the loop below reads it.
        if (More > 0 && i + More >= In.size())
            return false;
        for (int k = 1; k <= More; k++)
        {
            unsigned char d = static_cast<unsigned char>(In[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const std::uint32_t MinForLength[4] = {0, 0x80, 0x800, 0x10000};
        // Refuses forms longer than needed (C0 80 would decode to 0, below the two-byte minimum of
        // 0x80), values above the Unicode range, and surrogates written as characters.
        if (cp < MinForLength[More] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Characters above 0xFFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, which gives D83D and DE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            Out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            Out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            Out.push_back(static_cast<char16_t>(cp));
        i += 1 + More;
    }
    return true;
}

std::string tool_Utf16ToUtf8(const std::u16string& In)
{
    std::string Out;
    for (size_t i = 0; i < In.size(); i++)
    {
        std::uint32_t cp = In[i];
        // A high surrogate counts as a pair only with a low one right after it; the extra i++ then
        // skips that second unit. Any other surrogate is replaced by U+FFFD, so such a text does
        // not come back the same through tool_Utf8ToUtf16.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < In.size() && In[i + 1] >= 0xDC00 && In[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (In[i + 1] - 0xDC00);
            i++;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            Out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            Out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            Out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            Out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            Out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            Out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            Out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return Out;
}

// Works on a copy, so the caller's entries keep their case and order. Image is touched only after
// all checks have passed; a refused set leaves it as it was.
bool tool_StringsBuild(const std::vector<tool_string_entry>& Entries, std::vector<std::uint8_t>& Image,
                       std::string& Error)
{
    std::vector<tool_string_entry> Sorted = Entries;
    for (tool_string_entry& E : Sorted)
    {
        if (E.Key.empty() || E.Key.size() > 63)
        {
            Error = "key \"" + E.Key + "\" must have 1 to 63 characters";
            return false;
        }
        for (char& c : E.Key)
        {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            {
                Error = "key \"" + E.Key + "\" holds a character outside printable ASCII";
                return false;
            }
            // Upper-casing happens before the sort and the duplicate check, so "Done" and "DONE"
            // clash as one key.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        // The three texts of an entry are told apart only by their closing zero units, so a zero
        // inside one would shift the ones after it.
        if (E.Text.find(u'\0') != std::u16string::npos || E.Alt.find(u'\0') != std::u16string::npos)
        {
            Error = "text of key \"" + E.Key + "\" holds a zero character";
            return false;
        }
    }
    // Upper-case ASCII keys: byte order is code-unit order.
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const tool_string_entry& a, const tool_string_entry& b) { return a.Key < b.Key; });
    // Sorting has put equal keys side by side, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < Sorted.size(); i++)
    {
        if (Sorted[i].Key == Sorted[i - 1].Key)
        {
            Error = "key \"" + Sorted[i].Key + "\" given twice";
            return false;
        }
    }

    std::vector<std::uint8_t> Text;
    std::vector<std::uint32_t> Offsets;
    for (const tool_string_entry& E : Sorted)
    {
        // Offsets count bytes from the start of the text block, not of the file. An entry with key
        // "A", text "Hi" and no alternative takes 4 + 6 + 2 = 12 bytes, so the next offset is 12.
        Offsets.push_back(static_cast<std::uint32_t>(Text.size()));
        strings_PutText(Text, strings_Widen(E.Key));
        strings_PutText(Text, E.Text);
        strings_PutText(Text, E.Alt);
    }
    Image.clear();
    strings_PutU32(Image, static_cast<std::uint32_t>(Sorted.size()));
    for (std::uint32_t o : Offsets)
        strings_PutU32(Image, o);
    Image.insert(Image.end(), Text.begin(), Text.end());
    return true;
}

bool tool_StringsWrite(const char* pFileName, const std::vector<tool_string_entry>& Entries, std::string& Error)
{
    std::vector<std::uint8_t> Image;
    // The image is built before the file is opened, since "wb" empties an existing file: bad
    // entries leave that file untouched.
    if (!tool_StringsBuild(Entries, Image, Error))
        return false;
    std::FILE* f = std::fopen(pFileName, "wb");
    if (f == nullptr)
    {
        Error = std::string("cannot create ") + pFileName;
        return false;
    }
    bool bOk = std::fwrite(Image.data(), 1, Image.size(), f) == Image.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands left
    // of && so that the file is closed even after a failed write.
    bOk = std::fclose(f) == 0 && bOk;
    if (!bOk)
        Error = std::string("cannot write ") + pFileName;
    return bOk;
}

bool tool_StringsRead(const char* pFileName, std::vector<tool_string_entry>& Entries, std::string& Error)
{
    Entries.clear();
    string_table Table;
    std::string Why;
    bool bLoaded;
    {
        // The capture lives only around the load, and its reason has to be fetched before the
        // scope ends.
        tool_log_capture Log;
        bLoaded = Table.Load("tool", pFileName) != 0;
        Why = Log.Reason();
    }
    if (!bLoaded)
    {
        Error = std::string(pFileName) + ": not a readable string table" + (Why.empty() ? "" : ": " + Why);
        return false;
    }
    for (s32 i = 0; i < Table.GetCount(); i++)
    {
        tool_string_entry E;
        std::u16string Key = Table.GetKeyByIndex(i);
        E.Key = tool_Utf16ToUtf8(Key);
        E.Text = Table.GetTextByIndex(i);
        E.Alt = Table.GetAltTextByIndex(i);
        Entries.push_back(std::move(E));
    }
    return true;
}

// Checks the JSON's shape and the encoding of the texts only; key length, characters and
// duplicates are left to tool_StringsBuild. On failure Entries holds the entries read before the
// bad one.
bool tool_StringsFromJson(const nlohmann::ordered_json& Json, std::vector<tool_string_entry>& Entries,
                          std::string& Error)
{
    Entries.clear();
    if (!Json.is_object() || !Json.contains("entries") || !Json["entries"].is_array())
    {
        Error = "expected an object with an \"entries\" array";
        return false;
    }
    for (const auto& J : Json["entries"])
    {
        if (!J.is_object() || !J.contains("key") || !J["key"].is_string() || !J.contains("text") ||
            !J["text"].is_string() || (J.contains("alt") && !J["alt"].is_string()))
        {
            Error = "every entry needs a string \"key\" and \"text\" (and \"alt\" when given)";
            return false;
        }
        tool_string_entry E;
        E.Key = J["key"].get<std::string>();
        if (!tool_Utf8ToUtf16(J["text"].get<std::string>(), E.Text) ||
            (J.contains("alt") && !tool_Utf8ToUtf16(J["alt"].get<std::string>(), E.Alt)))
        {
            Error = "text of key \"" + E.Key + "\" is not valid UTF-8";
            return false;
        }
        Entries.push_back(std::move(E));
    }
    return true;
}

nlohmann::ordered_json tool_StringsToJson(const std::vector<tool_string_entry>& Entries)
{
    nlohmann::ordered_json Json;
    // Set up front so that an empty table still gives an array, which tool_StringsFromJson insists
    // on.
    Json["entries"] = nlohmann::ordered_json::array();
    for (const tool_string_entry& E : Entries)
    {
        nlohmann::ordered_json J;
        J["key"] = E.Key;
        J["text"] = tool_Utf16ToUtf8(E.Text);
        J["alt"] = tool_Utf16ToUtf8(E.Alt);
        Json["entries"].push_back(J);
    }
    return Json;
}

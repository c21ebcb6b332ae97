// Any input the field-file model accepts must come back byte for byte, both
// from the model and through its JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tool_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    tool_fields_file File;
    std::string Error;
    if (!tool_FieldsParse(pData, Size, File, Error))
        return 0;
    std::vector<u8> Input(pData, pData + Size);
    if (tool_FieldsBuild(File, File.bSwapped) != Input)
        std::abort();
    std::string Json = tool_FieldsToJson(File).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    tool_fields_file Back;
    if (!tool_FieldsFromJson(nlohmann::ordered_json::parse(Json), Back, Error))
        std::abort();
    if (tool_FieldsBuild(Back, Back.bSwapped) != Input)
        std::abort();
    return 0;
}

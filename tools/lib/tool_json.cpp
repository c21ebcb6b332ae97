// Placeholder translation unit so the tools library exists before its
// writers land.
#include "tool_json.h"

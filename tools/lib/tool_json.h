// JSON helpers shared by the data tools (nlohmann::json).
#pragma once

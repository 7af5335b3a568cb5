#pragma once
// The column reader and the JSON writer check UTF-8 as the shell does.
#include "shell/utf8.hpp"

namespace app_lib::database {

using shell::utf8_sequence_length;

}  // namespace app_lib::database
